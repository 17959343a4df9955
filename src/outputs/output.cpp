/*
 * Runs the steps shared by every output: the head or end hook writes through file_, then a flush
 * reports whether any write failed.
 */
#include "outputs/output.h"

bool Output::open(TempFiles* temps) {
  if (!file_.open(path_, temps)) return false;
  writeHead();
  return file_.flush();
}

bool Output::finish() {
  writeEnd();
  return file_.flush();
}

void reportWriteFailure(const Output& output, std::ostream& out, std::ostream& err) {
  out << "Cannot write results file " << output.path() << "\n";
  err << "Error: " << output.path() << ": " << output.reason() << "\n";
}
