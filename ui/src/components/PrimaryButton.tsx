import { Plus } from "lucide-react";
import buttons from "./buttons.module.css";

/** The accent button with a plus icon in a page's header row. */
export function PrimaryButton(props: { label: string; onClick: () => void }) {
  return (
    <button type="button" className={buttons.primary} onClick={props.onClick}>
      <Plus size={16} aria-hidden />
      {props.label}
    </button>
  );
}
