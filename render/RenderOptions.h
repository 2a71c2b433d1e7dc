// Zelvanto — zelvanto-render's command line: what it asks for, read without
// acting on it, so that the program decides how to end and a test can read
// any command line in process.
#pragma once

#include <string>
#include <vector>

struct RenderOptions {
    std::string dir; // --dir, ending in '/'; empty: the program's own folder
    std::string output; // -o; empty for numbered names
    bool force = false;
    int scale = 1;
    bool strict = false; // a piece picture that cannot be drawn fails its position
    std::vector<std::string> files;
};

struct ParsedArguments {
    enum class Request {
        Render, // options holds what to do
        Help, // show RenderUsage() and end
        Version, // show the version and end
        UsageError, // message says what is wrong with the command line
    };
    Request request = Request::Render;
    RenderOptions options;
    std::string message;
};

// Reads the arguments after the program's name. Options and files may come
// in any order; "--" ends the options and "-" alone is a file. A long option
// takes its value as "--name value" or "--name=value", -o also as "-oFILE".
// Every argument is kept byte for byte, whatever its encoding. Reading stops
// at the first thing that is wrong, or at a request for help or the version.
ParsedArguments ParseRenderArguments(const std::vector<std::string>& args);

// The text --help shows, one paragraph per option.
std::string RenderUsage();
