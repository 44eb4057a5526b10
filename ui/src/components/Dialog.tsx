import { useEffect, useRef, type ReactNode, type RefObject } from "react";
import { usePageStore } from "../store/page-store";
import styles from "./Dialog.module.css";

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [href], [tabindex]:not([tabindex="-1"])';

/**
 * A modal dialog over the whole window (sidebar included). Focus moves into
 * it (to `initialFocus`, else its first field or button), Tab and Shift+Tab
 * stay inside, and focus returns to where it was when it closes. Escape
 * calls `onEscape` when given; a click on the dark layer does nothing.
 *
 * The focus trap is a few lines of our own: it needs only the dialog's own
 * focusable elements, and a trap library would bring its own stacking and
 * click-outside rules that these dialogs do not want.
 */
export function Dialog(props: {
  label: string;
  role?: "dialog" | "alertdialog";
  width: number;
  scrollable?: boolean;
  initialFocus?: RefObject<HTMLElement | null>;
  onEscape?: () => void;
  children?: ReactNode;
}) {
  const panel = useRef<HTMLDivElement>(null);
  const { initialFocus, onEscape } = props;
  const escape = useRef(onEscape);
  useEffect(() => {
    escape.current = onEscape;
  });

  useEffect(() => {
    const store = usePageStore.getState();
    store.openDialog();
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const target = initialFocus?.current ?? panel.current?.querySelector<HTMLElement>(FOCUSABLE);
    target?.focus();
    return () => {
      usePageStore.getState().closeDialog();
      if (before?.isConnected) before.focus();
    };
  }, [initialFocus]);

  function onKeyDown(event: React.KeyboardEvent) {
    if (event.key === "Escape" && escape.current) {
      event.preventDefault();
      escape.current();
      return;
    }
    if (event.key !== "Tab" || !panel.current) return;
    const focusable = [...panel.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
    if (focusable.length === 0) return;
    const first = focusable[0];
    const last = focusable[focusable.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  }

  return (
    <div className={styles.backdrop}>
      <div
        ref={panel}
        role={props.role ?? "dialog"}
        aria-modal="true"
        aria-label={props.label}
        className={props.scrollable ? `${styles.panel} ${styles.scrollable}` : styles.panel}
        style={{ width: props.width }}
        onKeyDown={onKeyDown}
      >
        {props.children}
      </div>
    </div>
  );
}
