// What a screen's view policy answers the window side: the split shown, its page and page count, and
// the split each button of the full-screen bar chooses. The Multi screen pages its channels by split
// mode (CMultiSplitPolicy), the Single screen its four groups (CSingleGroupPolicy); a new kind of
// screen picks one of them.
#pragma once

class CScreenPolicy {
public:
    virtual ~CScreenPolicy() = default;
    virtual int SplitMode() const = 0;
    virtual int Page() const = 0;
    virtual int PageCount(int mode) const = 0;
    virtual int TilesPerPage(int mode) const = 0;
    // Whether choosing the shown split again keeps its page.
    virtual bool PageHeld() const = 0;
    // The split the bar's button (0-8) chooses.
    virtual int BarSplit(int button) const = 0;
    // Whether one tile fills the screen.
    bool OneTile() const { return TilesPerPage(SplitMode()) == 1; }
};
