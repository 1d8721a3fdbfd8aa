#pragma once
// The decisions taken on a unit's full batch: does it hold two clusters (split), does it
// belong with a neighbour (merge), or is the boundary between two units wrong
// (re-partition at the valley of their joint histogram, peak-count methods).

struct SortUnit;

// The new unit of a split, or null when the record is not split.
SortUnit* SplitCluster(int chan, SortUnit* record);
// The record to go on with: the record itself, or the survivor of a merge.
SortUnit* CombineClusters(int chan, SortUnit* record);
