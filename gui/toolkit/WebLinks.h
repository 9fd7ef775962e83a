#pragma once

/** The addresses the editor opens in the system's browser (through LinkOpener): the settings
    popup's manual, downloads and feedback links, and the bypass popup's version line. */
namespace vandrelith::WebLinks
{
inline constexpr const char* manual = "https://zorvaudio.com/vandrelith/manual";
inline constexpr const char* downloads = "https://zorvaudio.com/vandrelith/downloads";
inline constexpr const char* feedback = "https://zorvaudio.com/vandrelith/feedback";
} // namespace vandrelith::WebLinks
