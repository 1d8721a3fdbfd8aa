#pragma once
// The listing of a data folder's recorded files, made on a thread of its own: measuring a
// file can mean walking millions of data sections, which the processing loop must never
// wait for. The loop hands a folder over and takes the entries as they are found.

#include <cstdint>
#include <string>
#include <vector>

struct ListedFile {
  std::string name;  // the name in the folder
  uint64_t length;   // samples, never 0 (unreadable files are not listed)
  uint64_t number;   // 1, 2, 3 ... within one listing
};

// Lists `folder` after the listing under way; a listing asked for while another one waits
// replaces it (its folder is the newer one).
void ListingStart(const std::string& folder);
// Moves the entries found so far into `found`: whether a listing is still under way.
bool ListingTake(std::vector<ListedFile>* found);
// Whether a listing is under way or has entries not yet taken.
bool ListingBusy();
// Ends the listing thread (at once, also in the middle of a file) and forgets its entries.
void ListingStop();
