#pragma once
// Writes a Document as one MS-NRBF stream, record for record as the runtime's
// standard binary formatter writes the same object graph: header, library
// records before their first use, a full class record for the first instance
// of a class and ClassWithId for later ones, objects breadth-first after the
// root behind member references, value types (Object::inlineValue) in place
// with negative ids, runs of nulls in arrays, MessageEnd.

#include <cstdint>
#include <vector>

#include "nrbf/NrbfValue.h"

namespace nrbf {

// Objects shared by several references are written once. Throws FormatError
// when the Document is inconsistent (a value that does not fit its declared
// type, an index out of range).
std::vector<uint8_t> writeDocument(const Document& doc);

}  // namespace nrbf
