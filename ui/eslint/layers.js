// The page's import rule. Each folder under src/features is one page of the
// app and imports no other page: what two pages share lives in
// src/components or src/lib. The shared folders (lib, components, store,
// types, testing) import no page and not the app. A relative import is
// resolved against the importing file, so "../vitals/VitalRow" from
// src/features/members is caught however the path is written.
import path from "node:path";

const srcDir = path.resolve(import.meta.dirname, "../src");
const sharedFolders = new Set(["lib", "components", "store", "types", "testing"]);

/** Where `file` stands: its top folder under src and, for a page, the page's folder; null outside src. */
function placeOf(file) {
  const relative = path.relative(srcDir, file);
  if (relative.startsWith("..") || path.isAbsolute(relative)) return null;
  const [top, feature] = relative.split(path.sep);
  return { top, feature: top === "features" ? feature : null };
}

/** @type {import("eslint").Rule.RuleModule} */
export const layersRule = {
  meta: {
    type: "problem",
    docs: { description: "a page imports no other page; shared folders import no page and not the app" },
    messages: {
      otherFeature: "features/{{from}} imports features/{{to}}: a page imports no other page; move what both use to src/components or src/lib",
      upward: "{{from}} imports {{to}}: the shared folders import no page and not the app",
    },
    schema: [],
  },
  create(context) {
    const here = placeOf(context.filename);
    if (!here) return {};
    function check(node, source) {
      if (typeof source !== "string" || !source.startsWith(".")) return;
      const there = placeOf(path.resolve(path.dirname(context.filename), source));
      if (!there) return;
      if (here.top === "features" && there.top === "features" && there.feature !== here.feature) {
        context.report({ node, messageId: "otherFeature", data: { from: here.feature, to: there.feature } });
      } else if (sharedFolders.has(here.top) && (there.top === "features" || there.top === "app")) {
        context.report({ node, messageId: "upward", data: { from: here.top, to: there.top } });
      }
    }
    return {
      ImportDeclaration: (node) => check(node, node.source.value),
      ExportNamedDeclaration: (node) => node.source && check(node, node.source.value),
      ExportAllDeclaration: (node) => check(node, node.source.value),
      ImportExpression: (node) => node.source.type === "Literal" && check(node, node.source.value),
    };
  },
};
