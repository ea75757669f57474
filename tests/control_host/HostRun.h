// Runs the container program as a child process off screen, with a registry
// folder and TMP of the test's own, and reads what it printed.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"

extern char** environ;

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each expected line appears in the output, in this order.
inline ::testing::AssertionResult HasLinesInOrder(const std::string& out, const std::vector<std::string>& lines) {
    size_t from = 0;
    const std::string text = "\n" + out;
    for (const std::string& line : lines) {
        size_t at = text.find("\n" + line + "\n", from);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order) line: " << line << "\nin:\n" << out;
        from = at + line.size() + 1;
    }
    return ::testing::AssertionSuccess();
}

class HostRunFixture : public ::testing::Test {
protected:
    // Runs a program (the container unless given) with the test's registry
    // folder and TMP, off screen.
    Result Run(std::vector<std::string> argv) {
        std::string outFile = folder_.Path() + "/out" + std::to_string(++runs_) + ".txt";
        std::string errFile = folder_.Path() + "/err" + std::to_string(runs_) + ".txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("VELT_REGISTRY_DIR=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("TMP=", 0) != 0)
                env.push_back(v);
        }
        env.push_back("VELT_REGISTRY_DIR=" + folder_.Path() + "/registry");
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("TMP=" + folder_.Path());
        std::vector<char*> argp, envp;
        for (std::string& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        Result r;
        int spawned = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = ReadAll(outFile);
        r.err = ReadAll(errFile);
        return r;
    }
    // The container, killed (exit code 137) should it ever hang instead of
    // ending, so a fault fails the test rather than holding the suite.
    Result Host(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"timeout", "-s", "KILL", "300", CONTROL_HOST_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        return Run(argv);
    }
    std::string File(const std::string& name, const std::string& text) {
        std::string path = folder_.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // What a Python program of the Debian readers prints (trailing line feeds
    // removed), or "failed: " and its output.
    std::string Python(const std::string& code, const std::vector<std::string>& args) {
        std::vector<std::string> argv{"/usr/bin/python3", File("reader.py", code)};
        argv.insert(argv.end(), args.begin(), args.end());
        Result r = Run(argv);
        std::string s = r.out;
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return r.code == 0 ? s : "failed: " + r.out + r.err;
    }
    // "PNG (width, height) (r, g, b)" of a picture and one of its pixels.
    std::string Png(const std::string& path, int x, int y) {
        return Python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                      "print(im.format, im.size, im.convert('RGB').getpixel((int(sys.argv[2]), int(sys.argv[3]))))\n",
                      {path, std::to_string(x), std::to_string(y)});
    }
    // The page count pdfinfo reports, -1 when it cannot read the file.
    int Pages(const std::string& pdf) {
        Result r = Run({"pdfinfo", pdf});
        size_t at = r.out.find("\nPages:");
        if (r.code != 0 || at == std::string::npos) return -1;
        return std::atoi(r.out.c_str() + at + 7);
    }

    TempFolder folder_{"control_host"};
    int runs_ = 0;
};
