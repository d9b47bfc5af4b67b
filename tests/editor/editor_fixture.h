// An editor opened on the offscreen back end over a CFakeSynth, with helpers to drive the
// frame's event entry and to read its back buffer.
#pragma once

#include <gtest/gtest.h>

#include "editor/control_layout.h"
#include "editor/label.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "tests/editor/fake_synth.h"

class EditorFixture : public ::testing::Test {
public:
    void SetUp() override { synth = std::make_unique<CFakeSynth>(host); }

    // Any non-null parent opens an offscreen frame.
    void openEditor() {
        ASSERT_TRUE(editor()->open(reinterpret_cast<void*>(1)));
        editor()->idle();
        host.clear();
    }
    CTavornEditor* editor() { return synth->tavornEditor(); }
    CFrame* frame() { return editor()->getFrame(); }
    const CPixelBuffer& picture() { return frame()->getBackBuffer(); }

    static CRect placeOf(int parameter) {
        for (const ControlPlace& p : kControlPlaces)
            if (p.parameter == parameter)
                return p.rect;
        return {};
    }
    static CPoint centreOf(int parameter) {
        CRect r = placeOf(parameter);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Where the picture first differs from the editor's background outside every control, or
    // (-1, -1) where it does not.
    CPoint firstDifferenceOutsideControls() {
        const CPixelBuffer& background = editor()->getBackgroundBitmap()->getPixels();
        for (int y = 0; y < picture().height(); ++y)
            for (int x = 0; x < picture().width(); ++x) {
                bool onControl = false;
                for (CControl* c : frame()->getViews())
                    onControl |= c->getViewSize().contains({x, y});
                if (!onControl && picture().at(x, y) != background.at(x, y))
                    return {x, y};
            }
        return {-1, -1};
    }

    // True when area of the picture equals the bitmap's pixels from source on.
    static bool showsBitmap(const CPixelBuffer& picture, const CRect& area,
                            const CPixelBuffer& bitmap, CPoint source) {
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if (picture.at(area.left + x, area.top + y) !=
                    bitmap.at(source.x + x, source.y + y))
                    return false;
        return true;
    }

    CHostCallback host;
    std::unique_ptr<CFakeSynth> synth;
};
