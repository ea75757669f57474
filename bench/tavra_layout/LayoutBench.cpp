// Replicated-row layout with 10,000 repetitions of a report band: counting the
// sub-sheets, finding the sub-sheet of a repetition, selecting and
// materialising sub-sheets.
//
//   build/bin/velt_bench_tavra_layout [--repetitions=N] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/tavra/layout/SubSheetSet.h"

namespace {

int g_repetitions = 10000;

// A report grid of four columns: a header row, a parent band (one row), the
// repeated band (two rows, T#1#1#0#N in its first cell), a child band (one
// row), the body space and a footer row.
struct ReportGrid {
    CAxisSizes rows{CAxisList::kRow, 4};
    CAxisSizes columns{CAxisList::kColumn, 0};
    CBorderList rowBands, columnBands, pageRanges;
    std::unique_ptr<CSubSheetSet> set;

    explicit ReportGrid(double bandRow) {
        struct Band {
            int kind;
            std::vector<double> heights;
        };
        const Band bands[] = {{-2, {40}}, {2, {15}}, {1, {bandRow, bandRow}}, {3, {20}}, {-1, {480}}, {-3, {30}}};
        std::vector<CAxisList*> starts;
        for (const auto& b : bands) {
            CAxisList* first = nullptr;
            for (double h : b.heights) {
                CAxisList* r = rows.AppendRow(nullptr, h);
                if (!first) first = r;
                for (CCell* c = r->firstCell; c; c = c->next) {
                    c->SetLine(kSideBottom, 1, 0);
                    c->SetLine(kSideRight, 1, 0);
                    c->text = "text";
                }
            }
            starts.push_back(first);
        }
        starts[2]->firstCell->identifier = "T#1#1#0#N";
        for (size_t i = 0; i < starts.size(); ++i)
            rowBands.Add(starts[i], i + 1 < starts.size() ? starts[i + 1] : nullptr, bands[i].kind);
        pageRanges.Add(starts[1], starts[4], 1);
        for (int c = 0; c < 4; ++c) columns.AppendColumn(nullptr, 100);
        columns.LinkColumns(rows.First());
        columnBands.Add(columns.First(), nullptr, 0);
        set = std::make_unique<CSubSheetSet>(rows, &columns, starts[1], starts[5], rowBands, columnBands, pageRanges);
        set->SetRepeatCount("T#1#1#0#N", g_repetitions);
    }
};

// Band rows of 12 points: 19 repetitions fit a sub-sheet.
void BM_CountSubSheets(benchmark::State& state) {
    ReportGrid grid(12);
    int count = 0;
    for (auto _ : state) benchmark::DoNotOptimize(count = grid.set->SubSheetCount());
    state.counters["subsheets"] = count;
}
BENCHMARK(BM_CountSubSheets)->Unit(benchmark::kMicrosecond);

void BM_FindSubSheetOfTheLastRepetition(benchmark::State& state) {
    ReportGrid grid(12);
    int index = -1;
    for (auto _ : state) grid.set->SubSheetForRow("T#1#1#0#N", g_repetitions - 1, index);
    state.counters["subsheet"] = index;
}
BENCHMARK(BM_FindSubSheetOfTheLastRepetition)->Unit(benchmark::kMicrosecond);

void BM_SelectLastSubSheet(benchmark::State& state) {
    ReportGrid grid(12);
    const int last = grid.set->SubSheetCount() - 1;
    for (auto _ : state) benchmark::DoNotOptimize(grid.set->Layout()->SelectSubSheet(last));
}
BENCHMARK(BM_SelectLastSubSheet)->Unit(benchmark::kMicrosecond);

// Everything a host does for a report: the layout built from the bands, the
// count set, the sub-sheets counted and every one of them put into the rows.
void BM_LayOutEverySubSheet(benchmark::State& state) {
    int count = 0;
    for (auto _ : state) {
        ReportGrid grid(12);
        count = grid.set->SubSheetCount();
        std::string error;
        for (int i = 0; i < count; ++i)
            if (!grid.set->ActivateSubSheet(i, error)) state.SkipWithError("activation refused");
    }
    state.counters["subsheets"] = count;
}
BENCHMARK(BM_LayOutEverySubSheet)->Unit(benchmark::kMillisecond);

// Band rows so high that one repetition fills a sub-sheet (the last two share
// one): 9,999 sub-sheets, counted by jumping over the uniform ones.
void BM_CountOneRepetitionPerSubSheet(benchmark::State& state) {
    ReportGrid grid(130);
    int count = 0;
    for (auto _ : state) benchmark::DoNotOptimize(count = grid.set->SubSheetCount());
    state.counters["subsheets"] = count;
}
BENCHMARK(BM_CountOneRepetitionPerSubSheet)->Unit(benchmark::kMicrosecond);

// Band rows of no height never fill the body: a sub-sheet ends at its row
// limit, and putting one into the sheet's rows stays linear in its rows.
void BM_ActivateSubSheetOfZeroHeightRows(benchmark::State& state) {
    ReportGrid grid(0);
    std::string error;
    grid.set->ActivateSubSheet(0, error);  // the pool is filled from here on
    for (auto _ : state)
        if (!grid.set->ActivateSubSheet(0, error)) state.SkipWithError("activation refused");
    state.counters["rows"] = grid.rows.Count();
}
BENCHMARK(BM_ActivateSubSheetOfZeroHeightRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--repetitions=", 14) == 0)
            g_repetitions = std::atoi(argv[i] + 14);
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
