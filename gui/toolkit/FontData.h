#pragma once

/** The editor's 13 fonts, compiled in at build time from the font folder (fetch-fonts.sh fills it), in
    the look-and-feel's slot order. Each array is the file's bytes; its size in bytes is the Size constant. */
namespace vandrelith::FontData
{
extern const char* const InterRegular_otf;
extern const int InterRegular_otfSize;
extern const char* const Inter_18ptMedium_ttf; // Inter Medium (an OpenType file under this resource name)
extern const int Inter_18ptMedium_ttfSize;
extern const char* const InterSemiBold_otf;
extern const int InterSemiBold_otfSize;
extern const char* const InterBold_otf;
extern const int InterBold_otfSize;
extern const char* const InterExtraBold_otf;
extern const int InterExtraBold_otfSize;
extern const char* const JetBrainsMonoRegular_ttf;
extern const int JetBrainsMonoRegular_ttfSize;
extern const char* const JetBrainsMonoMedium_ttf;
extern const int JetBrainsMonoMedium_ttfSize;
extern const char* const JetBrainsMonoSemiBold_ttf;
extern const int JetBrainsMonoSemiBold_ttfSize;
extern const char* const JetBrainsMonoBold_ttf;
extern const int JetBrainsMonoBold_ttfSize;
extern const char* const JetBrainsMonoExtraBold_ttf;
extern const int JetBrainsMonoExtraBold_ttfSize;
extern const char* const CousineRegular_ttf;
extern const int CousineRegular_ttfSize;
extern const char* const CousineBold_ttf;
extern const int CousineBold_ttfSize;
extern const char* const BricolageGrotesqueSemiBold_ttf;
extern const int BricolageGrotesqueSemiBold_ttfSize;
} // namespace vandrelith::FontData
