// Exports sheets x rows x columns text cells (a tenth of the texts repeated),
// prints cells per second and peak resident memory, then writes the same cells
// with Spreadsheet::WriteExcel (perl) and xlwt (python) and prints the ratios.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "controls/tavra/xls/XlsExporter.h"
#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/TempPath.h"

namespace {

// The defaults make 10 x 10000 x 20 = 2,000,000 cells. An empty dir means a temporary folder of
// this process, which main creates and removes.
struct Options {
    int sheets = 10;
    int rows = 10000;
    int columns = 20;
    bool others = true;
    bool keep = false;  // leave the written files for comparison
    int repeat = 3;     // exports, each in a process of its own
    std::string dir;
};


// The same texts, made directly in code page 1251.
void CellText1251(long index, std::string& out) {
    // The fixed parts are converted once and kept, so the conversion cost does not recur for each
    // cell.
    static const std::string repeated = platform::text::Utf8ToCp1251("Повтор номер ");
    static const std::string cell = platform::text::Utf8ToCp1251("Ячейка ");
    static const std::string tail = platform::text::Utf8ToCp1251(" текст");
    char digits[24];
    // Every tenth cell takes one of 100 recurring texts: index 1230 gives number 23, and so does
    // 2230. Other cells carry their own index and are unique. The Perl and Python scripts in main
    // follow the same rule and must change with it.
    if (index % 10 == 0) {
        out = repeated;
        // to_chars writes no terminator, so the length comes from the end pointer it returns. The
        // buffer has room for any 64-bit number.
        out.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, index / 10 % 100).ptr - digits));
    } else {
        out = cell;
        out.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, index).ptr - digits));
        out += tail;
    }
}

// Linux reports this in kilobytes. For RUSAGE_CHILDREN it is the largest single child waited for
// so far, not a sum, and it never goes down.
long PeakKb(int who) {
    struct rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

// Processor time (user and system) of this process or of its finished children.
double CpuSeconds(int who) {
    // The counters only grow, so callers take a reading before and after and subtract.
    struct rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Travels through a pipe as raw bytes, so it must stay free of pointers, strings and other owning
// members. A default one, with ok false, stands for failure.
struct Run {
    double wall = 0;
    double cpu = 0;
    long peakKb = 0;
    bool ok = false;
};

// One export the way the control does it; time, processor time and peak memory
// of this process.
Run ExportOnce(const Options& o, const std::string& path) {
    Run run;
    double cpuBefore = CpuSeconds(RUSAGE_SELF);
    auto start = std::chrono::steady_clock::now();
    {
        // The exporter and its tables live in an inner block, so their destruction is part of the
        // measured time.
        XlsExporter x(platform::text::Utf8ToCp1251(path), "velt_bench_xls", "bench", 0, 1);
        std::vector<CXlsRowSize> rows;
        for (int r = 0; r < o.rows; ++r) rows.push_back(CXlsRowSize{15, r, 0, 0});
        std::vector<CXlsColumnSize> columns;
        for (int c = 0; c < o.columns; ++c) columns.push_back(CXlsColumnSize{60, c});
        CXlsFontSpec font;
        std::string text;
        // Runs on across the sheets, so the unique texts stay unique in the whole workbook.
        long index = 0;
        // The error state is looked at before each sheet, not after each cell; what happens later
        // is caught by the check after Finish.
        for (int s = 0; s < o.sheets && !x.Error(); ++s) {
            x.AddSheet("Sheet" + std::to_string(s + 1));
            x.SetPageSetup(true, 54, 54, 72, 72);
            x.SetRowHeights(rows);
            x.SetColumnWidths(columns);
            for (int r = 0; r < o.rows; ++r)
                for (int c = 0; c < o.columns; ++c, ++index) {
                    CellText1251(index, text);
                    CXlsCellFormat format;
                    // Columns cycle through the values 0, 1 and 2, like the three formats in the
                    // scripts.
                    format.alignment = uint8_t(c % 3);
                    x.AddCell(r, c, font, format, text.c_str());
                }
        }
        for (int i = 0; i < XlsExporter::kSaveStepCount; ++i) x.SaveStep();
        x.Finish();
        if (x.Error()) {
            char message[256];
            x.FormatError(message, sizeof message);
            std::fprintf(stderr, "export failed: %s\n", platform::text::Cp1251ToUtf8(message).c_str());
            return run;
        }
    }
    run.wall = Seconds(start);
    run.cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    run.peakKb = PeakKb(RUSAGE_SELF);
    run.ok = true;
    return run;
}

// Forks so that the memory peak and heap state belong to one export alone, then brings the figures
// back through a pipe.
Run ExportInChild(const Options& o, const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) return Run{};
    // Pending output would otherwise be copied into the child along with the buffer.
    std::fflush(stdout);
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return Run{};
    }
    if (child == 0) {
        close(fds[0]);
        // A failed export is still sent, with ok false and exit code 0, so the caller has to test
        // ok as well.
        Run r = ExportOnce(o, path);
        ssize_t written = write(fds[1], &r, sizeof r);
        // Leaves without running the exit handlers or flushing the stdio buffers inherited from
        // the parent.
        _exit(written == ssize_t(sizeof r) ? 0 : 1);
    }
    // Without this the parent would itself keep the pipe open, and the read below would wait
    // forever if the child died before writing.
    close(fds[1]);
    Run r;
    // A Run is far smaller than the size up to which pipe writes are atomic, so one read receives
    // it whole.
    ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    // Reaps the child, and thereby adds its usage to the RUSAGE_CHILDREN figures that main reads
    // later.
    waitpid(child, &status, 0);
    if (got != ssize_t(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return Run{};
    return r;
}

// Returns wall time including the start of the shell and the interpreter, or -1 on failure, which
// is why main prints results only for values above zero.
double RunOther(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int rc = std::system(command.c_str());
    if (rc != 0) {
        std::fprintf(stderr, "failed (%d): %s\n", rc, command.c_str());
        return -1;
    }
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // rfind with position 0 tests for a prefix, and the number added to c_str() is that
        // prefix's length, 9 for "--sheets=". A renamed option needs both changed.
        if (a.rfind("--sheets=", 0) == 0) o.sheets = std::atoi(a.c_str() + 9);
        else if (a.rfind("--rows=", 0) == 0) o.rows = std::atoi(a.c_str() + 7);
        else if (a.rfind("--columns=", 0) == 0) o.columns = std::atoi(a.c_str() + 10);
        else if (a == "--only-ours") o.others = false;
        else if (a.rfind("--dir=", 0) == 0) o.dir = a.substr(6);
        else if (a == "--keep") o.keep = true;
        else if (a.rfind("--repeat=", 0) == 0) o.repeat = std::max(1, std::atoi(a.c_str() + 9));
        else {
            std::fprintf(stderr, "usage: %s [--sheets=N] [--rows=N] [--columns=N] [--only-ours] [--dir=folder] [--keep] [--repeat=N]\n", argv[0]);
            return 2;
        }
    }
    // Remembered before dir is filled in, since cleanUp removes the folder only if it was chosen
    // here. The process id keeps simultaneous runs apart.
    bool ownDir = o.dir.empty();
    if (ownDir) o.dir = platform::win::GetTempPath() + "velt_bench_xls_" + std::to_string(getpid());
    if (!platform::win::DirectoryExists(o.dir) && !platform::win::CreateDirectory(o.dir)) {
        std::fprintf(stderr, "cannot create %s\n", o.dir.c_str());
        return 1;
    }
    // The cast comes first so that the whole product is computed as long.
    const long cells = long(o.sheets) * o.rows * o.columns;
    std::printf("%d sheets x %d rows x %d columns = %ld cells\n", o.sheets, o.rows, o.columns, cells);

    std::string ours = o.dir + "/ours.xls";
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average before: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    // Each export runs in a fresh process, as a user's single export would; the
    // median of the runs is compared with the other writers.
    std::vector<Run> runs;
    for (int k = 0; k < o.repeat; ++k) {
        Run r = ExportInChild(o, ours);
        if (!r.ok) return 1;
        std::printf("run %d:  %8.3f s  %12.0f cells/s  peak RSS %ld MiB, CPU %.3f s\n", k + 1, r.wall,
                    double(cells) / r.wall, r.peakKb / 1024, r.cpu);
        runs.push_back(r);
    }
    // Takes a pointer to member, so the same code serves wall and cpu. With an even count the two
    // middle values are averaged: 1, 2, 3 and 10 give 2.5. At least one run is certain, because
    // repeat is raised to 1 or more.
    auto median = [&runs](double Run::*field) {
        std::vector<double> v;
        for (const Run& r : runs) v.push_back(r.*field);
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    double ourTime = median(&Run::wall);
    double ourCpu = median(&Run::cpu);
    long peak = 0;
    // Memory is reported as the worst run, not the median.
    for (const Run& r : runs) peak = std::max(peak, r.peakKb);
    uint64_t size = 0;
    platform::win::GetFileSize(ours, size);
    std::printf("ours:   %8.3f s  %12.0f cells/s  peak RSS %ld MiB, file %ju bytes, CPU %.3f s (median of %d)\n",
                ourTime, double(cells) / ourTime, peak / 1024, uintmax_t(size), ourCpu, o.repeat);
    // Deletes by a fixed list of names, so another output file has to be added here. A folder
    // given with --dir stays, as may other files in it.
    auto cleanUp = [&o, ownDir] {
        if (o.keep) {
            std::printf("files kept in %s\n", o.dir.c_str());
            return;
        }
        for (const char* name : {"/ours.xls", "/perl.xls", "/xlwt.xls", "/other.pl", "/other.py"})
            if (platform::win::FileExists(o.dir + name)) platform::win::DeleteFile(o.dir + name);
        if (ownDir) platform::win::RemoveDirectory(o.dir);
    };
    if (!o.others) {
        cleanUp();
        return 0;
    }

    // The same cells through the two other writers, each in its own process.
    std::string perl = o.dir + "/other.pl", python = o.dir + "/other.py";
    {
        // The sizes are written into the script as numbers. Perl's ranges include their end, hence
        // the - 1, and "use utf8" makes the Cyrillic literals count as characters.
        std::ostringstream p;
        p << "use strict; use utf8; use Spreadsheet::WriteExcel;\n"
          << "my $b = Spreadsheet::WriteExcel->new('" << o.dir << "/perl.xls');\n"
          << "my @f = map { $b->add_format(align => ('left','center','right')[$_]) } 0..2;\n"
          << "my $i = 0;\n"
          << "for my $s (1.." << o.sheets << ") { my $w = $b->add_worksheet(\"Sheet$s\");\n"
          << "  for my $r (0.." << o.rows - 1 << ") { for my $c (0.." << o.columns - 1 << ") {\n"
          << "    my $t = $i % 10 == 0 ? 'Повтор номер ' . (int($i / 10) % 100) : \"Ячейка $i текст\";\n"
          << "    $w->write_string($r, $c, $t, $f[$c % 3]); $i++; } } }\n"
          << "$b->close();\n";
        std::ostringstream y;
        // Python's range excludes its end, so the sizes go in unchanged. Flushing after every 1000
        // rows keeps xlwt from holding all of them as objects.
        y << "import xlwt\n"
          << "b = xlwt.Workbook(encoding='utf-8')\n"
          << "f = [xlwt.easyxf('align: horiz ' + h) for h in ('left', 'centre', 'right')]\n"
          << "i = 0\n"
          << "for s in range(" << o.sheets << "):\n"
          << "    w = b.add_sheet('Sheet%d' % (s + 1))\n"
          << "    for r in range(" << o.rows << "):\n"
          << "        row = w.row(r)\n"
          << "        for c in range(" << o.columns << "):\n"
          << "            t = 'Повтор номер %d' % (i // 10 % 100) if i % 10 == 0 else 'Ячейка %d текст' % i\n"
          << "            row.write(c, t, f[c % 3])\n"
          << "            i += 1\n"
          << "        if r % 1000 == 999: w.flush_row_data()\n"
          << "b.save('" << o.dir << "/xlwt.xls')\n";
        for (const auto& [path, text] : {std::pair{perl, p.str()}, std::pair{python, y.str()}}) {
            platform::win::File f;
            if (!f.Open(path, platform::win::File::kWrite, platform::win::File::kShareNone,
                        platform::win::File::kCreateAlways) ||
                !f.Write(text.data(), text.size())) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    // The export processes above count among the children too.
    double childrenCpu = CpuSeconds(RUSAGE_CHILDREN);
    double perlTime = RunOther("perl '" + perl + "'");
    long perlPeak = PeakKb(RUSAGE_CHILDREN);
    double perlCpu = CpuSeconds(RUSAGE_CHILDREN) - childrenCpu;
    double xlwtTime = RunOther("/usr/bin/python3 '" + python + "'");
    long childPeak = PeakKb(RUSAGE_CHILDREN);
    // Takes off both the starting value and Perl's share: readings of 30, 75 and 105 s give 45 s
    // for Perl and 30 s for xlwt.
    double xlwtCpu = CpuSeconds(RUSAGE_CHILDREN) - childrenCpu - perlCpu;
    // Ratios divide the other writer's time by ours, so 12 s against 3 s prints 4.0x.
    if (perlTime > 0)
        std::printf("perl:   %8.3f s  %12.0f cells/s  peak RSS %ld MiB, CPU %.3f s  (ours %.1fx faster; CPU %.1fx)\n",
                    perlTime, double(cells) / perlTime, perlPeak / 1024, perlCpu, perlTime / ourTime, perlCpu / ourCpu);
    if (xlwtTime > 0)
        std::printf("xlwt:   %8.3f s  %12.0f cells/s  peak RSS of the children %ld MiB, CPU %.3f s  (ours %.1fx faster; "
                    "CPU %.1fx)\n",
                    xlwtTime, double(cells) / xlwtTime, childPeak / 1024, xlwtCpu, xlwtTime / ourTime, xlwtCpu / ourCpu);
    // The two minimums are taken separately, so wall time and processor time may come from
    // different writers.
    if (perlTime > 0 && xlwtTime > 0)
        std::printf("against the faster of the two: %.1fx (processor time %.1fx)\n", std::min(perlTime, xlwtTime) / ourTime,
                    std::min(perlCpu, xlwtCpu) / ourCpu);
    cleanUp();
    return 0;
}
