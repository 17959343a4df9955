// One input of the run: its outputs opened, its batches scanned and handed
// to every output, its summary line.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "app/outputs.h"
#include "app/settings.h"
#include "stats/tables.h"

class AssocReader;

// An input and the results file it gets.
struct Job {
  std::string input, results;
};

// Where one input's messages go: straight to the run's streams, or into
// buffers that are printed when the input's turn comes.
struct Console {
  std::ostream& out;
  std::ostream& err;
};

// What one input leaves behind until its turn to be published: its status,
// its outputs (written, not yet in place) and, in a parallel run, its
// messages.
struct Outcome {
  int status = 0;
  std::ostringstream out, err;
  std::unique_ptr<OutputList> outputs;
  std::string summary;  // the summary line, once the input has run
};

// Tells a running input that an earlier one has failed: its work is discarded.
using StopCheck = std::function<bool()>;

class InputRun {
 public:
  InputRun(const Settings& settings, const RefTables& tables, const Job& job, Console console,
           Outcome& outcome, int readThreads, TempFiles* temps)
      : s_(settings),
        tables_(tables),
        job_(job),
        con_(console),
        o_(outcome),
        readThreads_(readThreads),
        temps_(temps) {}

  // Runs the input to its end or its first error; its status. Stops early,
  // its work to be dropped, when stopped() says so.
  int run(const StopCheck& stopped);

 private:
  // Prints the message of a failure (of the output when given, else of the
  // reader) and returns the input's status.
  int failed(const AssocReader& reader, const Output* output);
  int readFailed(const AssocReader& reader);

  const Settings& s_;
  const RefTables& tables_;
  const Job& job_;
  Console con_;
  Outcome& o_;
  int readThreads_;
  TempFiles* temps_;
};
