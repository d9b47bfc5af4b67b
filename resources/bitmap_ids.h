// The resource ids of the editor's bitmaps, read by the C++ code and by the Windows resource
// script (tavorn_micro.rc) alike, hence plain defines for the resource compiler. Each picture
// exists at 1x (ids 128-130), 1.5x (100 above) and 2x (200 above).
#pragma once

#define TAVORN_BACKGROUND_BITMAP 128 // background.bmp
#define TAVORN_KNOB_BITMAP 129       // knob.bmp, the knob strip
#define TAVORN_SWITCH_BITMAP 130     // switch.bmp, Off above On

#define TAVORN_BACKGROUND_BITMAP_150 228 // background_150.bmp
#define TAVORN_KNOB_BITMAP_150 229       // knob_150.bmp
#define TAVORN_SWITCH_BITMAP_150 230     // switch_150.bmp

#define TAVORN_BACKGROUND_BITMAP_200 328 // background_200.bmp
#define TAVORN_KNOB_BITMAP_200 329       // knob_200.bmp
#define TAVORN_SWITCH_BITMAP_200 330     // switch_200.bmp

#ifndef RC_INVOKED
constexpr int kBackgroundBitmapId = TAVORN_BACKGROUND_BITMAP;
constexpr int kKnobBitmapId = TAVORN_KNOB_BITMAP;
constexpr int kSwitchBitmapId = TAVORN_SWITCH_BITMAP;

// The id of a 1x bitmap's picture at a scale step (0 for 1x, 1 for 1.5x, 2 for 2x).
constexpr int bitmapIdAt(int id, int scaleStep) {
    return id + 100 * scaleStep;
}
#endif
