// Row heights of a sheet with several column bands: the repetitions are
// written into the sheet's own body rows, so a band's height is that of the
// next body rows it lands on, taken in turn and from the start again.
#pragma once

#include <cstddef>
#include <vector>

class CRowHeightCycle {
public:
    void Add(double height) { heights_.push_back(height); }
    void Clear() { heights_.clear(); cursor_ = 0; }
    // Back to the first height (start of every sub-sheet).
    void Reset() { cursor_ = 0; }
    // Sum of the next rows heights; the cursor stays where it was.
    double Measure(int rows) const;
    // The same, and the cursor moves past those rows.
    double Place(int rows);
    int Count() const { return int(heights_.size()); }

private:
    double Sum(int rows, size_t& cursor) const;

    std::vector<double> heights_;
    size_t cursor_ = 0;
};
