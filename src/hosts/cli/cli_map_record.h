#pragma once
// The test map of a run without a window: the map operations the size test gave its view, kept
// in order, and the picture the window's map control paints from them.
#include <cstdint>
#include <vector>

#include "canvas/software_canvas.h"

namespace corvane::cli {

struct MapOperation {
    enum class Kind { Reset, Clear, WriteBrush, VerifyBrush, AddPlots, Refresh };
    Kind kind = Kind::Reset;
    std::uint64_t plots = 0; // AddPlots only
    friend bool operator==(const MapOperation&, const MapOperation&) = default;
};

// The operations in the order they came. Plots added one after another are kept as one
// addition, and the refreshes between them as one: neither changes the picture.
class MapRecord {
public:
    void Add(MapOperation::Kind kind, std::uint64_t plots = 0);
    const std::vector<MapOperation>& Operations() const { return operations_; }
    bool Empty() const { return operations_.empty(); }

private:
    std::vector<MapOperation> operations_;
};

// The map as the window shows it after the operations, in the window's own colours where the
// settings name none: the window's map control given the same operations and painted on a
// software canvas of its picture's size.
SoftwareCanvas PaintMap(const std::vector<MapOperation>& operations);

} // namespace corvane::cli
