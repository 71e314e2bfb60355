#include "model/StreamRegistration.h"

#include "model/ModelStrings.h"
#include "model/StreamClasses.h"

void RegisterStreamClasses() {
  RegisterModelStrings();
  // Persisted classes, in the order the program has always registered them;
  // every class whose objects are put into a streamed list must be here.
}
