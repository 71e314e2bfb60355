// Writes the depth-profile test project that the page tests build in memory,
// for looking at it in the program:
//   make_depth_profile_project <output .DWQ>
// Not an example of the program: its data are made by the model.
#include "model/ProjectObj.h"
#include "model/StreamRegistration.h"
#include "support/DepthProfileProject.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_depth_profile_project <output .DWQ>\n");
    return 2;
  }
  RegisterStreamClasses();
  try {
    auto project = BuildDepthProfileProject();
    SaveProjectFile(*project, QString::fromLocal8Bit(argv[1]), false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
