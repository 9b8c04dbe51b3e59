// Control classes an element may name in its controlClass slot, so that a
// description written by feature code (which knows no window system) can ask
// the platform layer for a particular control, such as an image view for an
// element of the custom-view type. The platform layer's factory reads them.
#pragma once

#include <cstdint>

enum ZvCtlCocoaClassId : int {
  zvCocoaClassNone = 0,
  zvCocoaClassButtonDisclosure = 1,
  zvCocoaClassImageView = 2,
  zvCocoaClassSegmentedParent = 3,
  zvCocoaClassSegmentedChild = 4,
  zvCocoaClassScrollableUserDraw = 5,
};

// The value to store in SZvCtlElem::controlClass for a custom class.
inline void* ZvCtlCocoaClass(ZvCtlCocoaClassId id) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(id)); }

// The image-view control class (ZvCtlCocoaControlNSImageView): an element of
// any type naming it shows a picture set by the platform's image calls.
inline void* ZvCtlCocoaControlNSImageViewClass() { return ZvCtlCocoaClass(zvCocoaClassImageView); }
