// dwq-xlscells FILE: writes the cells of the first worksheet of an .xls file to
// standard output. The .xls library can crash on damaged files; the program
// runs it in this separate process so that such a crash ends only this
// process, which the program then reports as a damaged file.
//
// Output, UTF-8, one line per cell that holds a value, rows in order:
//   DWQXLS 1
//   <row> TAB <column> TAB N TAB <number>     numeric cells (17 digits: the exact double)
//   <row> TAB <column> TAB T TAB <text>       texts, dates and times as text;
//                                             backslash, TAB, LF, CR escaped as \\ \t \n \r
//   END
// Exit code 0 when the whole sheet was written, 2 when the file cannot be read,
// 3 when it is no regular file (a folder, a device or a named pipe, which the
// library would read without end or wait on).
#include <freexl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteText(const char* s) {
  for (; s && *s; ++s) {
    switch (*s) {
      case '\\': std::fputs("\\\\", stdout); break;
      case '\t': std::fputs("\\t", stdout); break;
      case '\n': std::fputs("\\n", stdout); break;
      case '\r': std::fputs("\\r", stdout); break;
      default: std::fputc(*s, stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: dwq-xlscells FILE\n", stderr);
    return 2;
  }
  // Opened without waiting and looked at before the library opens it: the
  // library reads the very file opened here where the system lets it.
  const int fd = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 2;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 2;
  if (!S_ISREG(st.st_mode)) return 3;
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  const char* path = ::access(opened.c_str(), R_OK) == 0 ? opened.c_str() : argv[1];
  const void* h = nullptr;
  if (freexl_open(path, &h) != FREEXL_OK) {
    if (h) freexl_close(h);
    return 2;
  }
  unsigned int rows = 0;
  unsigned short cols = 0;
  if (freexl_select_active_worksheet(h, 0) != FREEXL_OK || freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
    freexl_close(h);
    return 2;
  }
  std::fputs("DWQXLS 1\n", stdout);
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < cols; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
        freexl_close(h);
        return 2;
      }
      switch (v.type) {
        case FREEXL_CELL_NULL: continue;
        case FREEXL_CELL_INT: std::printf("%u\t%u\tN\t%d\n", r, unsigned(c), v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: std::printf("%u\t%u\tN\t%.17g\n", r, unsigned(c), v.value.double_value); break;
        default:  // texts, and dates and times in their ISO text form
          std::printf("%u\t%u\tT\t", r, unsigned(c));
          WriteText(v.value.text_value);
          std::fputc('\n', stdout);
          break;
      }
    }
  }
  std::fputs("END\n", stdout);
  freexl_close(h);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
}
