// A temporary stream that stands for a program's standard output or error in a test.
#pragma once

#include <cstdio>
#include <string>

/// A temporary file open for writing; text() reads back what was written.
class CapturedStream {
public:
    CapturedStream()
        : m_file(std::tmpfile()) {}
    ~CapturedStream() { std::fclose(m_file); }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* file() const { return m_file; }

    /// Everything written so far.
    std::string text() const {
        std::fflush(m_file);
        std::rewind(m_file);
        std::string s;
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            s += char(c);
        return s;
    }

private:
    std::FILE* m_file;
};
