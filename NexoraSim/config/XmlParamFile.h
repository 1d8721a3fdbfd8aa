#pragma once
// Parameter files: XML files whose leaf elements hold parameter values, held as a tree
// of named nodes and addressed by ":"-separated paths such as "Filter:SOS_1:a1".

#include <sys/types.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "NexoraSim/config/XmlStream.h"

struct XmlParamEntry {
  std::string value;       // the leaf's raw text
  std::string attributes;  // the leaf's raw attribute text
};

struct XmlParamNode {
  std::map<std::string, XmlParamEntry> entries;  // leaf elements by name
  std::string name;
  std::string attributes;
  // Child elements with children of their own, in document order. A list keeps every
  // node in place while later siblings are added, so parent links stay valid.
  std::list<XmlParamNode> children;
  XmlParamNode* parent = nullptr;

  void Clear();
  // The value of the leaf entry `key`; false (value unchanged) when there is none.
  bool GetValue(const std::string& key, std::string& value) const;
};

// Builds the parameter tree from the parser's reports.
class XML_Param_Notify : public XmlNotify {
public:
  XML_Param_Notify();

  void Clear();
  XmlParamNode& Root() { return nodes.front(); }
  const XmlParamNode& Root() const { return nodes.front(); }

  // Level 0 is the root alone; each component takes the first node of that name among
  // the previous node's children. An empty list gives the root; a missing name, none.
  const XmlParamNode* FindNode(const std::vector<std::string>& components) const;
  XmlParamNode* FindNode(const std::vector<std::string>& components);

  void StartElement(const std::string& name, const std::string& attributes) override;
  void LeafElement(const std::string& name, const std::string& value, const std::string& attributes) override;
  void EndElement(const std::string& name, const std::string& attributes) override;

  std::vector<XmlParamNode> nodes;  // exactly one node: the root
  XmlParamNode* current = nullptr;  // the open node while a text is parsed
};

// The components of a parameter path: cut at every ":", empty components kept except
// after a trailing separator; a null or empty text gives none.
void SplitParamPath(const char* text, std::vector<std::string>& components);

// Typed reads: the last component is the key, the others select the node. The whole
// value must be a number of the type (blanks around it allowed), else false and `out`
// stays unchanged, so a typo is never read as 0.
bool GetParamUInt(const XML_Param_Notify& params, const std::vector<std::string>& components, unsigned& out);
bool GetParamDouble(const XML_Param_Notify& params, const std::vector<std::string>& components, double& out);

class XmlParamFile {
public:
  // Reads and parses a file into `params`; a file that cannot be read leaves the tree
  // as it was and gives false.
  bool Load(const char* path);
  // Writes the tree one item per line; the old file is replaced only by a complete new
  // one. False when the file could not be written.
  // `mode` is that of the new file (the umask applies); `lineEnd` ends every line.
  bool Save(const char* path, mode_t mode = 0666, const char* lineEnd = "\n") const;
  // The text Save writes: each node's start tag, its entries (one line each, in byte
  // order of their names), its child nodes, its end tag.
  std::string Text(const char* lineEnd = "\n") const;
  // Sets one value, creating the nodes on its way. A path of one component sets an
  // entry of the root; an empty path sets nothing and gives false.
  bool SetValue(const char* path, const std::string& value);

  // True and the leaf's value when found; otherwise `out` = the default and false.
  bool GetDouble(const char* path, double& out, double defaultValue) const;
  bool GetString(const char* path, std::string& out, const std::string& defaultValue) const;

  XmlStream stream;
  XML_Param_Notify params;
};
