#pragma once
// One XML document of the configuration files with a stack of open elements: open an
// element by a "/"-separated path (an index suffix "<k>" picks the (k+1)-th element of a
// name; what is missing is created), write a value and attributes into it, read its value
// back, and save the document when the outermost group closes.
//
// Writers hand it whole item trees (XmlItem): nested items become nested elements, lists
// whose entries all got one name are marked "Type" = "Array", and unnamed list entries
// are named after the list plus "_item". Saving replaces the file only once the new
// content is completely written.

#include <QDomDocument>
#include <QDomDocumentFragment>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "NexoraSim/config/XmlItem.h"

class XmlDocument {
 public:
  // Deeper nesting than the configuration documents ever use (a full configuration goes
  // eight levels deep) is refused before the tree is built; so are files larger than
  // kMaxConfigurationFileBytes.
  static constexpr int kMaxDepth = 64;

  // How a scalar's text is written: as text, or (for the XML text that ReadValue gives of
  // a structured element) parsed back into child elements.
  enum class Text { Plain, Markup };

  // With a non-empty name and `load`, loads the file; otherwise (or when loading fails)
  // starts an empty document with the "xml" processing instruction. An empty name gives
  // an empty document that can only parse text and never be saved.
  explicit XmlDocument(const QString& fileName, bool load = true);

  // Opens the path as one group and writes value and attribute into its last element.
  // True when an element had to be created (the path was not all there).
  bool BeginGroup(const QString& path, const QString& attributeName = QString(),
                  const QVariant& attributeValue = QVariant(), const QVariant& value = QVariant(),
                  Text text = Text::Plain);
  bool BeginElement(const QString& path, const XmlAttributes& attributes, const QVariant& value,
                    Text text = Text::Plain);
  // BeginGroup followed by EndGroup(true); the result of BeginGroup.
  bool AddElement(const QString& path, const QString& attributeName = QString(),
                  const QVariant& attributeValue = QVariant(), const QVariant& value = QVariant(),
                  Text text = Text::Plain);
  // Closes the innermost group; when nothing is open any more and `save` is set, writes
  // the file. True only when the file could not be written (the old file is then intact).
  bool EndGroup(bool save = true);

  // The current element's value: arrays as lists, text, or the element's XML text.
  QVariant ReadValue(const QVariant& defaultValue = QVariant());
  QString GetAttribute(const QString& name) const;
  QStringList ChildNames(int max = 0) const;

  bool LoadFailed() const { return loadFailed_; }
  const QDomDocument& Document() const { return document_; }
  // The whole document (nothing open) or the current element with its subtree.
  QString ToString() const;

  // Parses text into the document; false (and LoadFailed) when it is no well-formed
  // document, declares a document type or nests deeper than kMaxDepth.
  bool SetContentText(const QString& text);

 private:
  bool Load();
  bool SetContentBytes(const QByteArray& bytes);
  void StartEmpty();
  QDomNode CurrentParent() const;
  QString FirstChildName() const;
  QDomDocumentFragment ContentFragment();
  bool WriteList(const QVariantList& list, const QString& listName);
  void WriteValue(QDomElement& element, const QString& lastName, const QVariant& value, Text text);
  void WriteText(QDomElement& element, const QString& text, Text kind);
  bool Save() const;

  QList<QDomElement> elements_;
  QList<int> groupDepths_;
  QDomDocument document_;
  QString fileName_;
  bool loadFailed_ = false;
};
