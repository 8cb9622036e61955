// Placeholder translation unit for a library folder that holds no code yet.
namespace krel_empty_unit {}
