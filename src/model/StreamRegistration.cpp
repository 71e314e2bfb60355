#include "model/StreamRegistration.h"

#include "model/StreamClasses.h"

void RegisterStreamClasses() {
  // Order of registration as the program has always done it; every class whose
  // objects are put into a streamed list must be here.
}
