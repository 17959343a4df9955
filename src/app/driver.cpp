#include "app/driver.h"

#include <iostream>

#include "app/settings.h"
#include "stats/tables.h"

int peakloom(const std::vector<std::string>& Switches) {
  RefTables tables;
  kolmogorov005(tables);
  setZ(tables);

  Settings settings;
  if (fixSettings(Switches, settings, std::cout) != 0) return 1;
  return 0;
}
