#pragma once

namespace vandrelith::WebLinks
{
/** The maker's pages that the editor opens in the system's web browser. */
inline constexpr const char* downloads = "https://zorvaudio.com/downloads";
inline constexpr const char* manual = "https://zorvaudio.com/downloads/manuals/Vandrelith-Manual.pdf";
inline constexpr const char* feedback = "https://zorvaudio.com/feedback";
} // namespace vandrelith::WebLinks
