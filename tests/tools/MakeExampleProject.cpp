// Writes the example project shipped with the program:
//   make_example_project <sandbox data file> <output .DWQ>
// Run by the "example_project" target; the result is committed in examples/.
#include "ExampleProject.h"

#include "model/ProjectObj.h"
#include "model/StreamRegistration.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_example_project <data file> <output .DWQ>\n");
    return 2;
  }
  RegisterStreamClasses();
  try {
    auto project = BuildSandboxExampleProject(QString::fromLocal8Bit(argv[1]));
    SaveProjectFile(*project, QString::fromLocal8Bit(argv[2]), false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
