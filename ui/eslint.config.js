// Lint rules for the page: TypeScript's recommended set, the rules of hooks,
// accessibility rules for JSX and the page's own import rule (eslint/layers.js:
// a page imports no other page). Of the hooks plugin only the two classic
// rules are on: its compiler checks flag every effect that starts an async
// load, which is how the pages fetch their data.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import jsxA11y from "eslint-plugin-jsx-a11y";
import globals from "globals";
import { layersRule } from "./eslint/layers.js";

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  jsxA11y.flatConfigs.recommended,
  {
    files: ["bench/**/*.mjs", "eslint/**/*.js", "*.config.{js,ts}"],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { "react-hooks": reactHooks, kinfolio: { rules: { layers: layersRule } } },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "kinfolio/layers": "error",
    },
  },
);
