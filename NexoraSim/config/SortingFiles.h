#pragma once
// PCA basis files (.cfsd) and sorting-rule files (.csr): the feature-space bases and the
// unit models of every channel, apart from the whole configuration. Saving writes the
// records that the configuration image of instance 0 holds; loading sends them back to
// the instruments as requests. Problems are reported to `messages`.
//
// Note the senses: the savers return true on FAILURE, the loaders true on success.

#include "NexoraSim/config/ConfigMessages.h"

// True when the file could not be written (nothing replaces an older file then).
bool SavePcaBasis(const char* path, ConfigMessages& messages);
// True when the file was accepted and its bases sent.
bool LoadPcaBasis(const char* path, ConfigMessages& messages);
// True when the file could not be written.
bool SaveSortingRules(const char* path, ConfigMessages& messages);
// True when the file was accepted and its models sent.
bool LoadSortingRules(const char* path, ConfigMessages& messages);

// File headers: an 8-byte magic and a zero-padded 10-byte version text.
constexpr char kPcaBasisMagic[] = "qzCFSD  ";
constexpr char kSortingRulesMagic[] = "qzCSR   ";
constexpr char kSortingFilesVersion[] = "4.1";
constexpr unsigned kSortingFileHeaderBytes = 18;
