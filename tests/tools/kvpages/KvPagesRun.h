// Runs kvpages inside the test process: its exit code, standard output and standard error; and
// the fixture of a file written into a temporary folder.
#pragma once

#include "../../support/CapturedStream.h"
#include "../../viewer/support/ViewerTestApp.h"

#include "KvPages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

struct PagesRun {
    int rc = 0;
    std::string out, err;
};

/// kvpages with the arguments (no program name), its output streams caught in temporary files.
inline PagesRun kvpages(const std::vector<std::string>& args) {
    CapturedStream out, err;
    PagesRun r;
    r.rc = KvPages::run(args, out.file(), err.file());
    r.out = out.text();
    r.err = err.text();
    return r;
}

/// kvpages with the arguments, expected to succeed with the page whose header line is
/// "page\t`header`" first.
inline PagesRun kvpagesPage(const std::vector<std::string>& args, const std::string& header) {
    PagesRun r = kvpages(args);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out.rfind("page\t" + header + "\n", 0), 0u) << r.out;
    return r;
}

/// A temporary folder and settings store; the file the test reads is written into the folder.
class KvPagesFileTest : public ::testing::Test {
protected:
    std::string path(const char* name) const {
        return m_dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    /// Writes the file the test reads.
    void writeFile(const char* name, const char* text) {
        m_file = path(name);
        std::ofstream(m_file) << text;
    }
    QTemporaryDir m_dir;
    ScopedSettingsDir m_settings;
    std::string m_file;
};

/// The eight corners of the unit cube as OBJ vertices 1 to 8: the bottom face counter-clockwise
/// from the origin, then the top face.
inline constexpr const char* kCubeVertices =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n";

/// An OBJ file over the cube's vertices: its name and what follows the vertices.
struct CubeObj {
    const char* name;
    const char* faces;
};

/// The fixture whose file `File` is written before each test.
template <const CubeObj& File>
class KvPagesWithFile : public KvPagesFileTest {
protected:
    void SetUp() override {
        const std::string text = std::string(kCubeVertices) + File.faces;
        writeFile(File.name, text.c_str());
    }
};
