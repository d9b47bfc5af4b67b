/*
 * Copies a value text into the label's own buffer and draws it over the box of the base class,
 * clearing the dirty mark once drawn.
 */
#include "editor/label.h"

#include "gui/draw_context.h"

CLabel::CLabel(const CRect& size) : CParamDisplay(size) {
    text[0] = 0;
    setDirty();
}

void CLabel::setText(const char* newText) {
    if (!newText) {
        text[0] = 0;
    } else if (!newText[0]) {
        text[0] = text[1] = text[2] = '-';
        text[3] = 0;
    } else {
        int n = 0;
        // Stops after 7 characters, so the terminator lands at index 7 at the latest.
        while (n < kMaxShown && newText[n]) {
            text[n] = newText[n];
            ++n;
        }
        text[n] = 0;
    }
    setDirty();
}

void CLabel::draw(CDrawContext* context) {
    CParamDisplay::draw(context); // the black box
    context->setFont(kNormalFontSmaller);
    context->setFontColor({255, 255, 255, 255});
    context->drawCentredLine(size, text);
    setDirty(false);
}
