/*
 * Keeps a DOM tree together with a stack of open elements, and lets callers address elements by
 * slash-separated paths with optional indexes. Opening a group finds or creates every element on
 * its path and pushes them all; a second stack remembers how many, so each opening needs exactly
 * one EndGroup. Values are written recursively: lists and items open further groups below the
 * current element, and reading an array walks back down the same way. Closing the last open
 * element with saving on is what writes the file. Loaded bytes pass a streaming check before the
 * tree is built.
 */
#include "NexoraSim/config/XmlDocument.h"

#include "NexoraSim/config/ReadOnlyFile.h"

#include <QDomNodeList>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

// A path part "Name<k>": the name and the index k (0 when there is none or it is no number).
void SplitIndex(const QString& part, QString* name, int* index) {
  // For "Name<3>" the bracket is at 4 and the size is 7, so one character is taken from position 5
  // and the index is 3.
  const int open = part.indexOf(QLatin1Char('<'));
  if (open < 0) {
    *name = part;
    *index = 0;
    return;
  }
  *name = part.left(open);
  bool ok = false;
  const uint k = part.mid(open + 1, part.size() - open - 2).toUInt(&ok);
  *index = ok && k <= static_cast<uint>(INT32_MAX) ? static_cast<int>(k) : 0;
}

// The inverse of SplitIndex: index 0 yields the plain name, so the first element of a name is
// addressed without brackets.
QString IndexedName(const QString& name, int index) {
  return index > 0 ? QStringLiteral("%1<%2>").arg(name).arg(index) : name;
}

// The typed attribute rule: 64-bit integers for the integer variants, the text itself for
// strings, a double for everything else.
void SetTypedAttribute(QDomElement& element, const QString& name, const QVariant& value) {
  switch (static_cast<int>(value.type())) {
    case QMetaType::Int:
    case QMetaType::LongLong:
      element.setAttribute(name, value.toLongLong());
      break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      element.setAttribute(name, value.toULongLong());
      break;
    case QMetaType::QString:
      element.setAttribute(name, value.toString());
      break;
    // Booleans also end up here and are stored as 1 or 0.
    default:
      element.setAttribute(name, value.toDouble());
      break;
  }
}

// What the tree is never built for, found by one streaming pass: a document type
// declaration (documents of this format never declare one, and it would be handed to
// entity expansion) and elements nested deeper than the format ever does (the tree
// builder recurses once per level and would run out of stack). A document this pass
// cannot read is refused as well: the tree builder reads some malformed documents further
// than this pass does, nesting included.
bool RefusedBeforeTheTree(const QByteArray& bytes) {
  QXmlStreamReader reader(bytes);
  int depth = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::DTD:
        return true;
      case QXmlStreamReader::StartElement:
        // The root counts as level 1, so a document exactly kMaxDepth levels deep still passes.
        if (++depth > XmlDocument::kMaxDepth) return true;
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        break;
      case QXmlStreamReader::Invalid:
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

XmlDocument::XmlDocument(const QString& fileName, bool load) : fileName_(fileName) {
  // Without a file name the document lives in memory only: it gets no XML declaration and Save
  // refuses it. WriteText uses such a document to parse markup.
  if (fileName_.isEmpty()) return;
  // After a failed load the object is still usable as an empty document, so only loadFailed_ tells
  // that case from a new file.
  if (!load || !Load()) StartEmpty();
}

void XmlDocument::StartEmpty() {
  document_ = QDomDocument();
  document_.appendChild(
      document_.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version='1.0' encoding='UTF-8'")));
}

bool XmlDocument::Load() {
  QFile file(fileName_);
  // The size is tested before readAll so that an oversized file is never brought into memory.
  if (file.size() > qint64(kMaxConfigurationFileBytes) || !file.open(QIODevice::ReadOnly)) {
    loadFailed_ = true;
    return false;
  }
  return SetContentBytes(file.readAll());
}

bool XmlDocument::SetContentBytes(const QByteArray& bytes) {
  // The order matters: the short circuit keeps refused bytes away from the recursive tree builder.
  // On failure the tree is replaced, so nothing of a partly parsed document remains.
  loadFailed_ = RefusedBeforeTheTree(bytes) || !document_.setContent(bytes);
  if (loadFailed_) document_ = QDomDocument();
  return !loadFailed_;
}

bool XmlDocument::SetContentText(const QString& text) { return SetContentBytes(text.toUtf8()); }

// QDom nodes are handles to shared data, so appending to the returned node changes the tree
// itself. With nothing open, the parent is the document.
QDomNode XmlDocument::CurrentParent() const {
  if (elements_.isEmpty()) return document_;
  return elements_.last();
}

QStringList XmlDocument::ChildNames(int max) const {
  QStringList names;
  for (QDomElement child = CurrentParent().firstChildElement(); !child.isNull();
       child = child.nextSiblingElement()) {
    if (max > 0 && names.size() >= max) break;
    names.append(child.tagName());
  }
  return names;
}

QString XmlDocument::FirstChildName() const {
  const QStringList names = ChildNames(1);
  return names.isEmpty() ? QString() : names.first();
}

bool XmlDocument::BeginGroup(const QString& path, const QString& attributeName, const QVariant& attributeValue,
                             const QVariant& value, Text text) {
  XmlAttributes attributes;
  if (!attributeName.isEmpty()) attributes.insert(attributeName, attributeValue);
  return BeginElement(path, attributes, value, text);
}

bool XmlDocument::AddElement(const QString& path, const QString& attributeName, const QVariant& attributeValue,
                             const QVariant& value, Text text) {
  const bool created = BeginGroup(path, attributeName, attributeValue, value, text);
  EndGroup(true);
  return created;
}

// Returns true if any element on the path had to be created. An empty path means the first child's
// name, or "XmlItem" when there is no child. An invalid value leaves existing content alone, and
// attributes are set last, so a given "Type" replaces the one WriteValue may have set.
bool XmlDocument::BeginElement(const QString& path, const XmlAttributes& attributes, const QVariant& value,
                               Text text) {
  QString fullPath = path;
  if (fullPath.isEmpty()) fullPath = FirstChildName();
  if (fullPath.isEmpty()) fullPath = QStringLiteral("XmlItem");
  const QStringList parts = fullPath.split(QLatin1Char('/'), Qt::KeepEmptyParts);
  groupDepths_.append(parts.size());

  bool created = false;
  QString name;
  for (const QString& part : parts) {
    int index = 0;
    SplitIndex(part, &name, &index);
    QDomNode parent = CurrentParent();
    int count = 0;
    QDomElement found;
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
      if (child.tagName() != name) continue;
      if (count == index) {
        found = child;
        break;
      }
      ++count;
    }
    // Missing siblings are filled in up to the index: with one B present, "B<2>" finds count at 1,
    // creates the second and third B and opens the third.
    for (; found.isNull() && count <= index; ++count) {
      QDomElement element = document_.createElement(name);
      parent.appendChild(element);
      if (count == index) found = element;
      created = true;
    }
    elements_.append(found);
  }

  QDomElement last = elements_.last();
  if (value.isValid()) WriteValue(last, name, value, text);
  for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) SetTypedAttribute(last, it.key(), it.value());
  return created;
}

// The element must be the innermost open one, because list entries and nested items are added
// through BeginElement, which works below the top of the stack. An item is unwrapped once: an
// inner item becomes a child element, an inner list its entries, and other valid content text.
void XmlDocument::WriteValue(QDomElement& element, const QString& lastName, const QVariant& value, Text text) {
  const int type = value.userType();
  if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
    if (WriteList(value.toList(), lastName)) element.setAttribute(QStringLiteral("Type"), QStringLiteral("Array"));
    return;
  }
  if (IsXmlItem(value)) {
    const QVariant inner = ItemOf(value).GetValue();
    if (IsXmlItem(inner)) {
      const TCFXmlItem innerItem = ItemOf(inner);
      BeginElement(innerItem.GetName(), innerItem.GetAttributes(), innerItem.GetValue());
      EndGroup(true);
    } else if (inner.userType() == QMetaType::QVariantList || inner.userType() == QMetaType::QStringList) {
      if (WriteList(inner.toList(), lastName)) element.setAttribute(QStringLiteral("Type"), QStringLiteral("Array"));
    } else if (inner.isValid()) {
      WriteText(element, inner.toString(), text);
    }
    return;
  }
  WriteText(element, value.toString(), text);
}

void XmlDocument::WriteText(QDomElement& element, const QString& text, Text kind) {
  while (!element.firstChild().isNull()) element.removeChild(element.firstChild());
  if (kind == Text::Markup) {
    // Only the content of the parsed root is taken over, not the root element itself. The nodes
    // belong to the scratch document and must be imported before they can be appended. Text that
    // does not parse is stored as plain text below.
    XmlDocument parsed{QString()};
    if (parsed.SetContentText(text)) {
      element.appendChild(document_.importNode(parsed.ContentFragment(), true));
      return;
    }
  }
  element.appendChild(document_.createTextNode(text));
}

QDomDocumentFragment XmlDocument::ContentFragment() {
  QDomDocumentFragment fragment = document_.createDocumentFragment();
  const QDomNode source = elements_.isEmpty() ? QDomNode(document_.documentElement()) : QDomNode(elements_.last());
  // The children are cloned because appending the originals would move them out of the source and
  // break the walk over its siblings.
  for (QDomNode child = source.firstChild(); !child.isNull(); child = child.nextSibling())
    fragment.appendChild(child.cloneNode(true));
  return fragment;
}

// Entries without a name are called after the list, so a list in "X" yields "X_item" and a list
// nested in that "X_item_item". Names are counted separately: A, B, A is written to "A", "B" and
// "A<1>". Invalid entries are skipped without using up an index. The result is true, and the
// caller marks an array, only for two or more entries that share one name.
bool XmlDocument::WriteList(const QVariantList& list, const QString& listName) {
  QMap<QString, int> counts;
  QString firstName;
  bool sameName = true;
  int written = 0;
  for (const QVariant& entry : list) {
    if (!entry.isValid()) continue;
    QString name;
    XmlAttributes attributes;
    if (IsXmlItem(entry)) {
      const TCFXmlItem item = ItemOf(entry);
      name = item.GetName();
      attributes = item.GetAttributes();
    }
    if (name.isEmpty()) name = listName + QStringLiteral("_item");
    const int k = counts.value(name, 0);
    counts.insert(name, k + 1);
    BeginElement(IndexedName(name, k), attributes, entry);
    EndGroup(true);
    if (written == 0) firstName = name;
    else if (name != firstName) sameName = false;
    ++written;
  }
  return written >= 2 && sameName;
}

bool XmlDocument::EndGroup(bool save) {
  // One call undoes one opening, however long its path: "Session/Version/Protocol" pushed 3
  // elements and 3 are removed. The result is true only for a failed save; false covers both a
  // successful save and no save at all.
  int depth = groupDepths_.isEmpty() ? 1 : groupDepths_.takeLast();
  while (depth-- > 0 && !elements_.isEmpty()) elements_.removeLast();
  if (!elements_.isEmpty() || !save) return false;
  return !Save();
}

bool XmlDocument::Save() const {
  if (fileName_.isEmpty()) return false;
  // Unbuffered, so a short write (a full disk) shows in write()'s count: a buffered
  // QSaveFile commits a truncated file without noticing.
  QSaveFile file(fileName_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  // The UTF-8 conversion has to match the encoding named in the declaration that StartEmpty
  // writes.
  const QByteArray bytes = document_.toString(1).toUtf8();
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QString XmlDocument::GetAttribute(const QString& name) const {
  if (elements_.isEmpty()) return QString();
  return elements_.last().attribute(name);
}

QString XmlDocument::ToString() const {
  if (elements_.isEmpty()) return document_.toString(1);
  QDomDocument copy;
  // The deep import copies the open element, so the original keeps its place in this tree.
  copy.appendChild(copy.importNode(elements_.last(), true));
  return copy.toString(1);
}

// Arrays are read child by child; an entry's address counts the children of its own
// name before it, so entries of a mixed list are found where they are.
QVariant XmlDocument::ReadValue(const QVariant& defaultValue) {
  if (elements_.isEmpty() || elements_.last().isNull()) return defaultValue;
  const QDomElement current = elements_.last();
  if (current.attribute(QStringLiteral("Type")).compare(QStringLiteral("Array"), Qt::CaseInsensitive) == 0) {
    const QStringList names = ChildNames(-1);
    QMap<QString, int> counts;
    QVariantList values;
    for (const QString& name : names) {
      const int k = counts.value(name, 0);
      counts.insert(name, k + 1);
      // Children A, B, A are opened as "A", "B" and "A<1>". Each exists already, so nothing is
      // created, and the enclosing element stays open, so EndGroup does not save.
      BeginGroup(IndexedName(name, k));
      const QVariant value = ReadValue(QString());
      EndGroup(true);
      if (value.isValid()) values.append(value);
    }
    return names.isEmpty() ? defaultValue : QVariant(values);
  }
  const QDomNode first = current.firstChild();
  if (first.isNull()) return defaultValue;
  if (first.isText()) return first.toText().data();  // CDATA sections are text nodes too
  // When the first child is not text, the result is the markup of the whole current element, its
  // own tag included.
  return ToString();
}
