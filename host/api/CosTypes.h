// Cos objects: the host's values for the objects of a PDF document.
//
// A CosObj is a small copyable value naming a document and an object in it;
// the default value (id 0) is the null object. Two CosObj values name the
// same object exactly when they are equal member by member (CosObjEqual).
// Indirect objects are shared by reference; a direct string, array or
// dictionary lives in one container only, and putting it into a second
// container raises cosErrAlreadyInContainer (copy it first).
#pragma once

#include "ASTypes.h"

struct _t_CosDoc;
using CosDoc = _t_CosDoc*;

struct CosObj {
  ASUns32 doc = 0;  // serial number of the owning document; 0 for the null object
  ASUns32 id = 0;   // the host's number for the object within the document; 0 = null
};
inline bool operator==(const CosObj& a, const CosObj& b) { return a.doc == b.doc && a.id == b.id; }

using CosType = ASInt32;
enum : CosType {
  CosNull = 0,
  CosInteger = 1,
  CosFixed = 2,  // a real that fits 16.16 fixed point
  CosBoolean = 3,
  CosName = 4,
  CosString = 5,
  CosDict = 6,
  CosArray = 7,
  CosStream = 8,
  CosReal = 9,  // a real outside the fixed-point range, or made by CosNewFloat
};

using CosID = ASUns32;  // object number of an indirect object
using CosGeneration = ASUns32;

// Enumeration of a dictionary (key: a name object) or an array (key: the
// null object); answering false stops the enumeration.
using CosObjEnumProc = ASBool (*)(CosObj key, CosObj value, void* clientData);

// Sentinels of CosNewStream: start at the stream's current position / read to its end.
inline constexpr ASInt32 kCosStreamCurrentPos = -1;
inline constexpr ASInt32 kCosStreamToEnd = -1;
