// Points and rectangles in window pixels; a rectangle's right and bottom are exclusive.
#pragma once

struct CPoint {
    int x = 0;
    int y = 0;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(CPoint p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    CRect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    CRect intersect(const CRect& o) const;
    // The smallest rectangle holding both; an empty rectangle adds nothing.
    CRect unite(const CRect& o) const;
};

inline CRect CRect::intersect(const CRect& o) const {
    CRect r{left > o.left ? left : o.left, top > o.top ? top : o.top,
            right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
    return r.isEmpty() ? CRect{} : r;
}

inline CRect CRect::unite(const CRect& o) const {
    if (o.isEmpty())
        return *this;
    if (isEmpty())
        return o;
    return {left < o.left ? left : o.left, top < o.top ? top : o.top,
            right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom};
}

// Mouse buttons and modifier keys held during an event.
enum CButtonState : int {
    kLButton = 1 << 0,
    kRButton = 1 << 1,
    kMButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
};
