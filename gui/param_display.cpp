/*
 * Sets opaque black as the context's fill colour, then fills the control's rectangle.
 */
#include "gui/param_display.h"

#include "gui/draw_context.h"

void CParamDisplay::draw(CDrawContext* context) {
    context->setFillColor({0, 0, 0, 255});
    context->fillRect(size);
}
