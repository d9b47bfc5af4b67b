// The resource ids of the editor's bitmaps, read by the C++ code and by the Windows resource
// script (tavorn_micro.rc) alike, hence plain defines for the resource compiler.
#pragma once

#define TAVORN_BACKGROUND_BITMAP 128 // background.bmp
#define TAVORN_KNOB_BITMAP 129       // knob.bmp, the knob strip
#define TAVORN_SWITCH_BITMAP 130     // switch.bmp, Off above On

#ifndef RC_INVOKED
constexpr int kBackgroundBitmapId = TAVORN_BACKGROUND_BITMAP;
constexpr int kKnobBitmapId = TAVORN_KNOB_BITMAP;
constexpr int kSwitchBitmapId = TAVORN_SWITCH_BITMAP;
#endif
