#pragma once

// What the blocks of a HART device of another maker offer: their reads only
// (the user level), or their writes too (the service level).
enum class GenericLevel { User, Service };
