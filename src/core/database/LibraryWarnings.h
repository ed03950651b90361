#pragma once

#include <QString>

namespace cartolin {

// Catches what a C library prints on the standard error stream while this is alive (libmdb
// reports damaged pages that way and reads on), so that the caller can tell the user about the
// damage instead of accepting a trimmed table. The stream is sent to a temporary file and put
// back when this goes; text never taken is then passed on to the real stream. When the stream
// cannot be redirected nothing is caught and everything still works.
class LibraryWarnings {
  public:
    LibraryWarnings();
    ~LibraryWarnings();
    LibraryWarnings(const LibraryWarnings&) = delete;
    LibraryWarnings& operator=(const LibraryWarnings&) = delete;

    // What was printed since the last call, without blank lines.
    QString take();

    // Lets the program's own output through while it lives (a progress line, for example).
    class Pause {
      public:
        explicit Pause(LibraryWarnings& warnings);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

      private:
        LibraryWarnings& warnings_;
    };

  private:
    QByteArray readFrom(long long offset);
    void redirect(bool toFile);

    int savedStream_ = -1; // the real standard error
    int captureFile_ = -1; // the temporary file, open for reading and writing
    long long taken_ = 0;  // bytes of the file already taken
};

} // namespace cartolin
