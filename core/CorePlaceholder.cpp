// Placeholder so the core library has a source until its components land.
namespace zvcore_placeholder { int unused = 0; }
