// Balancing a flat page tree: a Pages node with 21 or more kids gets its kids
// regrouped under about ten new intermediate Pages nodes, recursively, so
// that page lookups in large documents stay short. Page order is kept.
#pragma once

#include "host/api/HostCalls.h"

// Splits over-full nodes from the catalog's "Pages" down, at any depth; true
// when the root was a valid Pages node. Nodes met twice (cycles in a damaged
// file) are left alone.
bool BalancePagesTree(PDDoc doc);
// True when some Pages node with "Count" of 100 or more has over 100 kids.
bool BalancePagesTreeWorthwhile(PDDoc doc);
// Leaf pages below a node: 1 for a node that is not a Pages node.
ASInt32 GetTotalKidsForPagesElement(CosObj node);
