/*
 * Keeps a parameter file in memory as a tree of nodes, each with leaf entries by key and with
 * child nodes, and addresses it by ":"-separated paths. Load reads the file and parses it with
 * XML_Param_Notify as the receiver, whose current pointer marks the open element while the tree
 * grows. The getters split a path, walk to the node named by all but the last component and read
 * the entry under the last one. SetValue creates what is missing on the way, and Save writes the
 * text that AppendNode renders recursively.
 */
#include "NexoraSim/config/XmlParamFile.h"

#include <climits>
#include <cstdio>
#include <sstream>
#include <utility>

#include "NexoraSim/config/ReplacingFileWriter.h"

void XmlParamNode::Clear() {
  entries.clear();
  name.clear();
  attributes.clear();
  children.clear();
  parent = nullptr;
}

// Leaves value untouched when the key is missing.
bool XmlParamNode::GetValue(const std::string& key, std::string& value) const {
  const auto it = entries.find(key);
  if (it == entries.end()) return false;
  value = it->second.value;
  return true;
}

XML_Param_Notify::XML_Param_Notify() : nodes(1) {}

void XML_Param_Notify::Clear() {
  Root().Clear();
  // With no element open, the next StartElement fills the root again instead of adding a child to
  // an old node.
  current = nullptr;
}

// The first component must be the root's own name, and each further one picks the first child of
// that name. An empty path means the root.
const XmlParamNode* XML_Param_Notify::FindNode(const std::vector<std::string>& components) const {
  const XmlParamNode* node = nullptr;
  for (const std::string& component : components) {
    const XmlParamNode* found = nullptr;
    if (node == nullptr) {
      if (Root().name == component) found = &Root();
    } else {
      for (const XmlParamNode& child : node->children) {
        if (child.name == component) {
          found = &child;
          break;
        }
      }
    }
    if (found == nullptr) return nullptr;
    node = found;
  }
  return node == nullptr ? &Root() : node;
}

XmlParamNode* XML_Param_Notify::FindNode(const std::vector<std::string>& components) {
  // The cast is sound because this overload runs on a non-const object.
  return const_cast<XmlParamNode*>(std::as_const(*this).FindNode(components));
}

void XML_Param_Notify::StartElement(const std::string& name, const std::string& attributes) {
  if (current == nullptr) {
    Root().name = name;
    Root().attributes = attributes;
    current = &Root();
    return;
  }
  // Only the open node's list grows, and none of its children is open at this moment, so the chain
  // of parent pointers from current up to the root is not disturbed.
  XmlParamNode& child = current->children.emplace_back();
  child.name = name;
  child.attributes = attributes;
  child.parent = current;
  current = &child;
}

void XML_Param_Notify::LeafElement(const std::string& name, const std::string& value,
                                   const std::string& attributes) {
  // A leaf outside every element has no node to go into.
  if (current == nullptr) return;
  // A repeated name replaces the earlier value and attributes.
  current->entries[name] = XmlParamEntry{value, attributes};
}

void XML_Param_Notify::EndElement(const std::string&, const std::string&) {
  // Closing the root makes current null, as the root has no parent.
  if (current != nullptr) current = current->parent;
}

// "a:b:c" gives three components. A trailing ":" adds none, but "a::b" has an empty one in the
// middle. Null or empty text gives an empty list.
void SplitParamPath(const char* text, std::vector<std::string>& components) {
  components.clear();
  if (text == nullptr || *text == '\0') return;
  const std::string path(text);
  size_t start = 0;
  for (;;) {
    const size_t colon = path.find(':', start);
    if (colon == std::string::npos) {
      if (start < path.size()) components.push_back(path.substr(start));
      return;
    }
    components.push_back(path.substr(start, colon - start));
    start = colon + 1;
  }
}

namespace {

bool FindLeaf(const XML_Param_Notify& params, const std::vector<std::string>& components, std::string& value) {
  // Without this check, end() - 1 and back() would be undefined on an empty list.
  if (components.empty()) return false;
  const std::vector<std::string> nodePath(components.begin(), components.end() - 1);
  const XmlParamNode* node = params.FindNode(nodePath);
  return node != nullptr && node->GetValue(components.back(), value);
}

// Reads the whole text as one value of type T; blanks around it are allowed.
template <typename T>
bool ExtractWhole(const std::string& text, T& out) {
  std::istringstream in(text);
  T value{};
  in >> value;
  // Must be tested before the blanks are skipped, since std::ws may itself set the fail bit once
  // the end is reached.
  if (in.fail()) return false;
  in >> std::ws;
  // "12" and " 12 " end at the end of the text; "12x" stops at the x and is refused, leaving out
  // unchanged.
  if (!in.eof()) return false;
  out = value;
  return true;
}

void AppendNode(std::string& text, const XmlParamNode& node, const char* lineEnd) {
  text += "<" + node.name + ">" + lineEnd;
  for (const auto& [key, entry] : node.entries) text += "<" + key + ">" + entry.value + "</" + key + ">" + lineEnd;
  for (const XmlParamNode& child : node.children) AppendNode(text, child, lineEnd);
  text += "</" + node.name + ">" + lineEnd;
}

}  // namespace

bool GetParamUInt(const XML_Param_Notify& params, const std::vector<std::string>& components, unsigned& out) {
  std::string text;
  if (!FindLeaf(params, components, text)) return false;
  // Stream extraction would wrap "-1" round to the largest value.
  if (text.find('-') != std::string::npos) return false;
  return ExtractWhole(text, out);
}

bool GetParamDouble(const XML_Param_Notify& params, const std::vector<std::string>& components, double& out) {
  std::string text;
  return FindLeaf(params, components, text) && ExtractWhole(text, out);
}

bool XmlParamFile::Load(const char* path) {
  if (path == nullptr) return false;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::string text;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    text.append(buffer, got);
    // Parse takes the length as an int, so a longer text is refused.
    if (text.size() > static_cast<size_t>(INT_MAX)) ok = false;
    // A short read ends the loop: 150000 bytes arrive as 65536, 65536 and 18928. Only ferror below
    // tells an error from the end of the file.
    if (got < sizeof buffer || !ok) break;
  }
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  if (!ok) return false;
  // Cleared only after the whole file has been read, so a failed read keeps the previous
  // parameters.
  params.Clear();
  stream.SetNotify(&params);
  stream.Parse(text.data(), static_cast<int>(text.size()));
  return true;
}

std::string XmlParamFile::Text(const char* lineEnd) const {
  std::string text;
  AppendNode(text, params.Root(), lineEnd == nullptr ? "\n" : lineEnd);
  return text;
}

bool XmlParamFile::Save(const char* path, mode_t mode, const char* lineEnd) const {
  if (path == nullptr) return false;
  ReplacingFileWriter file(path, mode);
  if (!file.IsOpen()) return false;
  file.WriteText(Text(lineEnd));
  return file.Commit();
}

// For "A:B:k" the root gets the name A, its child B is found or created, and k is set there. A
// path of one component sets an entry of the root and leaves its name alone.
bool XmlParamFile::SetValue(const char* path, const std::string& value) {
  std::vector<std::string> components;
  SplitParamPath(path, components);
  if (components.empty()) return false;
  const std::string key = components.back();
  components.pop_back();

  XmlParamNode* node = &params.Root();
  size_t i = 0;
  if (!components.empty()) {
    if (node->name != components[0]) node->name = components[0];
    for (i = 1; i < components.size(); ++i) {
      XmlParamNode* found = nullptr;
      for (XmlParamNode& child : node->children) {
        if (child.name == components[i]) {
          found = &child;
          break;
        }
      }
      // Leaves i at the first missing component, where the next loop starts creating nodes; when
      // all were found, that loop does not run.
      if (found == nullptr) break;
      node = found;
    }
    for (; i < components.size(); ++i) {
      XmlParamNode& child = node->children.emplace_back();
      child.name = components[i];
      child.parent = node;
      node = &child;
    }
  }
  // Replaces a whole existing entry, so its former attributes are dropped.
  node->entries[key] = XmlParamEntry{value, {}};
  return true;
}

// The default is used both for a missing entry and for text that is not entirely a number; false
// tells the caller so.
bool XmlParamFile::GetDouble(const char* path, double& out, double defaultValue) const {
  std::vector<std::string> components;
  SplitParamPath(path, components);
  if (GetParamDouble(params, components, out)) return true;
  out = defaultValue;
  return false;
}

bool XmlParamFile::GetString(const char* path, std::string& out, const std::string& defaultValue) const {
  std::vector<std::string> components;
  SplitParamPath(path, components);
  if (FindLeaf(params, components, out)) return true;
  out = defaultValue;
  return false;
}
