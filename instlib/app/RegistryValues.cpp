/*
 * Turns a path into a tree, key path and value name, then moves numbers, points, rectangles and
 * text between that place and a cached member. Each class that loads a value does so in its
 * constructor through Read, which asks the store and marks the value as read on success. From then
 * on GetValue and SetValue work against the cache, unless the force flag sends them to the store.
 * Stored bytes are checked for length before they are copied, and a failed read yields the
 * default.
 */
#include "instlib/app/RegistryValues.h"

#include <cstring>

namespace registry_values {

void SplitPath(const std::string& path, std::string& keyPath, std::string& valueName) {
  // For a path that is empty or all backslashes the search gives npos; taking the smaller of it
  // and the size makes substr return empty text instead of throwing.
  const std::string trimmed = path.substr(std::min(path.find_first_not_of('\\'), path.size()));
  const size_t last = trimmed.rfind('\\');
  if (last == std::string::npos) {
    keyPath.clear();
    valueName = trimmed;
    return;
  }
  // With "\Settings\\X" the trimmed text is split at its last backslash into "Settings\" and "X",
  // and the loop then cuts the key to "Settings". A path ending in a backslash gives an empty
  // value name.
  keyPath = trimmed.substr(0, last);
  while (!keyPath.empty() && keyPath.back() == '\\') keyPath.pop_back();
  valueName = trimmed.substr(last + 1);
}

void SplitPathStd(const std::string& path, std::string& keyPath, std::string& valueName) {
  // Nothing is trimmed here, so "\A\B" gives the key "\A", where SplitPath gives "A".
  const size_t last = path.rfind('\\');
  if (last == std::string::npos) {
    keyPath = valueName = path;
    return;
  }
  keyPath = path.substr(0, last);
  valueName = path.substr(last + 1);
}

platform::RegistryTree TreeOf(HKEY root) {
  return root == HKEY_LOCAL_MACHINE ? platform::RegistryTree::LocalMachine() : platform::RegistryTree::CurrentUser();
}

std::optional<platform::RegistryValue> Location::Query() const { return TreeOf(root_).Query(keyPath_, valueName_); }

LONG Location::Store(std::uint32_t type, const void* data, std::size_t size) {
  const platform::RegistryTree tree = TreeOf(root_);
  if (tree.IsReadOnly()) return ERROR_ACCESS_DENIED;
  // A failed write is reported, never taken for success.
  if (!tree.Set(keyPath_, valueName_, type, data, size)) return ERROR_WRITE_FAULT;
  // A stored value counts as read, so the next get comes from the cache without a query, unless
  // forced.
  read_ = TRUE;
  return ERROR_SUCCESS;
}

}  // namespace registry_values

using registry_values::Location;

namespace {

Location MakeLocation(const std::string& path, BOOL force, HKEY base, bool standardSplit) {
  std::string key, name;
  if (standardSplit) registry_values::SplitPathStd(path, key, name);
  else registry_values::SplitPath(path, key, name);
  return Location(base, key, name, force);
}

// A value of at least `size` stored bytes, its first `size` taken; shorter ones are refused.
template <typename T>
bool ReadFixed(Location& where, T& out, std::size_t size) {
  // The type of the stored value is not looked at, only its length; `size` must not exceed the
  // size of T, since that many bytes are copied into `out`.
  const auto stored = where.Query();
  if (!stored || stored->data.size() < size) return false;
  std::memcpy(&out, stored->data.data(), size);
  where.MarkRead();
  return true;
}

bool ReadText(Location& where, std::string& out) {
  const auto stored = where.Query();
  if (!stored) return false;
  const char* text = reinterpret_cast<const char*>(stored->data.data());
  // The length is bounded by the stored size, so text stored without a terminating zero is not
  // read past its end; text after an embedded zero is dropped.
  out.assign(text, strnlen(text, stored->data.size()));
  where.MarkRead();
  return true;
}

// The stored form of a rectangle: four 32-bit integers, 16 bytes, in this order. Changing it makes
// rectangles already stored unreadable or wrong.
struct PackedRect {
  std::int32_t left, top, right, bottom;
};

}  // namespace

// ---- DWORD ----

CRegistryDword::CRegistryDword(CString path, DWORD defaultValue, BOOL force, HKEY base)
    : CRegistryDword(path, defaultValue, force, base, false) {}

CRegistryDword::CRegistryDword(const std::string& path, DWORD defaultValue, BOOL force, HKEY base,
                               bool standardSplit)
    : where_(MakeLocation(path, force, base, standardSplit)), default_(defaultValue) {
  Read();
}

DWORD CRegistryDword::GetValue() { return where_.UseCache() ? value_ : Read(); }

void CRegistryDword::SetValue(DWORD value) {
  // Equality alone is not enough to skip the write: until a read or write has succeeded, value_ is
  // only its initial 0, and setting 0 must still reach the store.
  if (where_.UseCache() && value == value_) return;
  value_ = value;
  Write();
}

// A DWORD is exactly four stored bytes.
DWORD CRegistryDword::Read() {
  const auto stored = where_.Query();
  // On failure neither value_ nor the read flag changes, so the default is not cached and a later
  // get asks the store again.
  if (!stored || stored->data.size() != sizeof(DWORD)) return default_;
  std::memcpy(&value_, stored->data.data(), sizeof value_);
  where_.MarkRead();
  return value_;
}

LONG CRegistryDword::Write() { return where_.Store(platform::kRegDword, &value_, sizeof value_); }

// ---- point ----

CRegistryPoint::CRegistryPoint(CString path, CPoint defaultValue, BOOL force, HKEY base)
    : where_(MakeLocation(path, force, base, false)), default_(defaultValue) {
  Read();
}

CPoint CRegistryPoint::GetValue() { return where_.UseCache() ? value_ : Read(); }

void CRegistryPoint::SetValue(CPoint value) {
  if (where_.UseCache() && value == value_) return;
  value_ = value;
  Write();
}

CPoint CRegistryPoint::Read() {
  std::int32_t xy[2];
  // Needs at least 8 stored bytes, x first and then y, the order Write uses.
  if (!ReadFixed(where_, xy, sizeof xy)) return default_;
  value_ = CPoint(xy[0], xy[1]);
  return value_;
}

LONG CRegistryPoint::Write() {
  const std::int32_t xy[2] = {value_.x, value_.y};
  return where_.Store(platform::kRegBinary, xy, sizeof xy);
}

// ---- rectangle ----

CRegistryRect::CRegistryRect(CString path, CRect defaultValue, BOOL force, HKEY base)
    : where_(MakeLocation(path, force, base, false)), default_(defaultValue) {
  Read();
}

CRect CRegistryRect::GetValue() { return where_.UseCache() ? value_ : Read(); }

void CRegistryRect::SetValue(CRect value) {
  if (where_.UseCache() && value == value_) return;
  value_ = value;
  Write();
}

CRect CRegistryRect::Read() {
  PackedRect r{};
  if (!ReadFixed(where_, r, sizeof r)) return default_;
  value_ = CRect(r.left, r.top, r.right, r.bottom);
  return value_;
}

LONG CRegistryRect::Write() {
  const PackedRect r{value_.left, value_.top, value_.right, value_.bottom};
  return where_.Store(platform::kRegBinary, &r, sizeof r);
}

// ---- CString text ----

CRegistryString::CRegistryString(CString path, CString defaultValue, BOOL force, HKEY base)
    : where_(MakeLocation(path, force, base, false)), default_(std::move(defaultValue)) {
  Read();
}

CString CRegistryString::GetValue() { return where_.UseCache() ? value_ : Read(); }

void CRegistryString::SetValue(const CString& value) {
  if (where_.UseCache() && value.Compare(value_) == 0) return;
  value_ = value;
  Write();
}

CString CRegistryString::Read() {
  std::string text;
  if (!ReadText(where_, text)) return default_;
  value_ = text;
  return value_;
}

// The terminating zero is stored too: "abc" takes 4 bytes.
LONG CRegistryString::Write() { return where_.Store(platform::kRegSz, value_.c_str(), value_.size() + 1); }

// ---- standard text ----

CRegistryStdString::CRegistryStdString(std::string path, std::string defaultValue, BOOL force, HKEY base)
    : where_(MakeLocation(path, force, base, true)), default_(std::move(defaultValue)) {
  Read();
}

// Returns a reference to a member, never to the local text, so that the pointer GetValueChars
// hands out outlives the call.
const std::string& CRegistryStdString::ReadRef() {
  if (where_.UseCache()) return value_;
  std::string text;
  if (!ReadText(where_, text)) return default_;
  value_ = std::move(text);
  return value_;
}

std::string CRegistryStdString::GetValue() { return ReadRef(); }
const char* CRegistryStdString::GetValueChars() { return ReadRef().c_str(); }

void CRegistryStdString::SetValue(const std::string& value) {
  if (where_.UseCache() && value == value_) return;
  value_ = value;
  Write();
}

std::string CRegistryStdString::Read() {
  std::string text;
  if (!ReadText(where_, text)) return default_;
  value_ = std::move(text);
  return value_;
}

LONG CRegistryStdString::Write() { return where_.Store(platform::kRegSz, value_.c_str(), value_.size() + 1); }

// ---- standard DWORD ----

CRegistryStdDword::CRegistryStdDword(std::string path, DWORD defaultValue, BOOL force, HKEY base)
    : CRegistryDword(path, defaultValue, force, base, true) {}
