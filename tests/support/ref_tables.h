// The reference tables, built once for all tests.
#pragma once

#include "stats/tables.h"

inline const RefTables& tables() {
  static const RefTables t = [] {
    RefTables r;
    kolmogorov005(r);
    setZ(r);
    return r;
  }();
  return t;
}
