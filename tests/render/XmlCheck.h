/*
 * Reads the text once from left to right by byte index, with a stack of the element names still
 * open. Each pass of the main loop takes one text byte, declaration, comment, end tag or start tag
 * and moves the index past it. A fault returns at once with its byte position; unclosed elements
 * and a missing root can be judged just after the last byte. The stack holds views into the
 * caller's text, not copies.
 */
#pragma once

// A lean well-formedness check of an XML document: one root element, tags that nest and close,
// quoted attributes, known entity references and no stray markup in text. Returns the first
// fault found, or an empty string.

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace tintora::test {

inline std::string XmlFault(std::string_view xml) {
    std::vector<std::string_view> open;
    bool rootSeen = false;
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return " at byte " + std::to_string(k); };
    // Moves k past the name and returns it. An empty result means that no name character stood at
    // k, which the start tag code reports as a fault.
    auto name = [&](std::size_t& k) {
        const std::size_t from = k;
        // The cast matters because isalnum is undefined for negative values, which UTF-8 bytes
        // above 0x7F become where char is signed.
        while (k < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[k])) || xml[k] == ':' ||
                                  xml[k] == '-' || xml[k] == '_' || xml[k] == '.'))
            ++k;
        return xml.substr(from, k - from);
    };
    auto entity = [&](std::size_t k) {
        // Near the end of the text substr gives a shorter piece, so a cut-off "&am" simply
        // compares unequal.
        for (std::string_view known : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
            if (xml.substr(k, known.size()) == known) return true;
        return xml.substr(k, 2) == "&#" && xml.find(';', k) != std::string_view::npos;
    };
    auto space = [&](std::size_t& k) {
        while (k < xml.size() && std::isspace(static_cast<unsigned char>(xml[k]))) ++k;
    };
    while (i < xml.size()) {
        if (xml[i] != '<') {
            if (xml[i] == '&' && !entity(i)) return "bad entity" + at(i);
            if (xml[i] == '>') return "stray '>'" + at(i);
            // White space may stand before and after the root, where the stack is empty.
            if (open.empty() && !std::isspace(static_cast<unsigned char>(xml[i]))) return "text outside the root" + at(i);
            ++i;
            continue;
        }
        if (xml.substr(i, 2) == "<?") {
            const std::size_t end = xml.find("?>", i);
            if (end == std::string_view::npos) return "unclosed declaration" + at(i);
            i = end + 2;
            continue;
        }
        if (xml.substr(i, 4) == "<!--") {
            const std::size_t end = xml.find("-->", i);
            if (end == std::string_view::npos) return "unclosed comment" + at(i);
            i = end + 3;
            continue;
        }
        if (xml.substr(i, 2) == "</") {
            std::size_t k = i + 2;
            const std::string_view closing = name(k);
            space(k);
            if (k >= xml.size() || xml[k] != '>') return "bad end tag" + at(i);
            // The emptiness test must come first, since back() on an empty vector is undefined. In
            // "<a><b></a>" the top is b, so the end tag a is refused.
            if (open.empty() || open.back() != closing) return "end tag " + std::string(closing) + " does not match" + at(i);
            open.pop_back();
            i = k + 1;
            continue;
        }
        std::size_t k = i + 1;
        const std::string_view element = name(k);
        if (element.empty()) return "element without a name" + at(i);
        // An empty stack alone also describes the start of the document; rootSeen tells "<a/><b/>"
        // from a first root.
        if (open.empty() && rootSeen) return "second root element" + at(i);
        for (;;) {
            space(k);
            if (k >= xml.size()) return "unclosed tag" + at(i);
            // Leaves k on the '>' or on the '/', which decides below whether the element stays
            // open.
            if (xml[k] == '>' || xml.substr(k, 2) == "/>") break;
            if (name(k).empty()) return "bad attribute name" + at(k);
            space(k);
            if (k >= xml.size() || xml[k] != '=') return "attribute without a value" + at(k);
            ++k;
            space(k);
            if (k >= xml.size() || (xml[k] != '"' && xml[k] != '\'')) return "unquoted attribute" + at(k);
            const char quote = xml[k++];
            // The value runs to the same kind of quote that opened it, so '>' and the other quote
            // may stand inside.
            for (; k < xml.size() && xml[k] != quote; ++k) {
                if (xml[k] == '<') return "'<' in an attribute" + at(k);
                if (xml[k] == '&' && !entity(k)) return "bad entity" + at(k);
            }
            if (k >= xml.size()) return "unclosed attribute" + at(k);
            ++k;
        }
        rootSeen = true;
        if (xml[k] == '>') {
            open.push_back(element);
            i = k + 1;
        } else {
            // A self-closed element has no end tag to wait for, so it is not pushed; the step of
            // two passes "/>".
            i = k + 2;
        }
    }
    if (!open.empty()) return "element " + std::string(open.back()) + " is not closed";
    return rootSeen ? "" : "no root element";
}

} // namespace tintora::test
