// The product's names and version as texts for messages and titles.
#pragma once

// Which product text.
enum ECurrentProductString : int {
  kCurrentProductShortName = 0,          // the short product name
  kCurrentProductShortNameEllipsis = 1,  // the short name followed by "..."
  kCurrentProductNameVersion = 2,        // the base name, a blank and the version
  kCurrentProductVersion = 3,            // the version text alone
  kCurrentProductNameVersion2 = 4,       // as 2
};

// The product text of that kind, built once per kind from the message table
// ("config.productnameshort.vfplus", "config.productnamebase.vfplus", with
// built-in names when those keys are not defined) and kept until the process
// ends; the callee owns it. Kinds out of range give "?". Never fails.
const char* CurrentProductString(int kind);
