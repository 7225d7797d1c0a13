#include "hosts/cli/cli_map_record.h"

#include "ui/controls/hdd_graph_static.h"

namespace corvane::cli {
namespace {

// Far more plots than the map has room for (96 rows of 100): a count past it paints as a full
// map, so the replay stops adding there.
constexpr int kPlotsPastTheMap = 1'000'000;

} // namespace

void MapRecord::Add(MapOperation::Kind kind, std::uint64_t plots) {
    using Kind = MapOperation::Kind;
    if (kind == Kind::AddPlots && plots == 0)
        return;
    if (!operations_.empty()) {
        MapOperation& last = operations_.back();
        // Add, Refresh, Add, Refresh ... is Add(sum), Refresh: a refresh repaints what the
        // fields hold, which the next addition changes before anything else reads them.
        if (kind == Kind::AddPlots && last.kind == Kind::Refresh && operations_.size() > 1 &&
            operations_[operations_.size() - 2].kind == Kind::AddPlots) {
            operations_[operations_.size() - 2].plots += plots;
            return;
        }
        if (kind == Kind::AddPlots && last.kind == Kind::AddPlots) {
            last.plots += plots;
            return;
        }
        if (kind == Kind::Refresh && last.kind == Kind::Refresh)
            return;
    }
    operations_.push_back({kind, plots});
}

SoftwareCanvas PaintMap(const std::vector<MapOperation>& operations) {
    CHddGraphStatic graph;
    graph.SetGridColours(CHddGraphStatic::kDefaultFrameColour,
                         CHddGraphStatic::HalfStrength(CHddGraphStatic::kDefaultFrameColour),
                         CHddGraphStatic::kDefaultBackgroundColour);
    for (const MapOperation& op : operations) {
        switch (op.kind) {
        case MapOperation::Kind::Reset:
            graph.ResetMap();
            break;
        case MapOperation::Kind::Clear:
            graph.ClearPlots();
            break;
        case MapOperation::Kind::WriteBrush:
            graph.UseWriteBrush();
            break;
        case MapOperation::Kind::VerifyBrush:
            graph.UseVerifyBrush();
            break;
        case MapOperation::Kind::AddPlots:
            for (std::uint64_t i = 0; i < op.plots && graph.PlotCount() < kPlotsPastTheMap; ++i)
                graph.AddPlot();
            break;
        case MapOperation::Kind::Refresh:
            graph.Refresh();
            break;
        }
    }
    SoftwareCanvas canvas(CHddGraphStatic::kPictureWidth, CHddGraphStatic::kPictureHeight);
    graph.OnPaint(canvas);
    return canvas;
}

} // namespace corvane::cli
