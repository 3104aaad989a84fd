// Placeholder translation unit until the JSON layer lands.
namespace tegul::json {
int layer_version() { return 1; }
}
