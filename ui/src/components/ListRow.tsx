import type { ReactNode } from "react";
import { Pencil, Trash2 } from "lucide-react";
import buttons from "./buttons.module.css";
import styles from "./ListRow.module.css";

/** A list: its items stacked 8 px apart. */
export function List(props: { children?: ReactNode }) {
  return (
    <div role="list" className={styles.list}>
      {props.children}
    </div>
  );
}

/**
 * One card of a list: `children` left to right, then the edit (pencil) and
 * delete (bin) buttons at its right end; `below` (an opened row's details)
 * under them. With `onFilesDropped`, files dragged from the desktop may be
 * dropped anywhere on the card.
 */
export function ListRow(props: {
  children?: ReactNode;
  below?: ReactNode;
  onEdit: () => void;
  onDelete: () => void;
  onFilesDropped?: (files: File[]) => void;
}) {
  const { onFilesDropped } = props;
  return (
    <div
      role="listitem"
      className={styles.row}
      onDragOver={
        onFilesDropped &&
        ((event) => {
          if ([...event.dataTransfer.types].includes("Files")) event.preventDefault();
        })
      }
      onDrop={
        onFilesDropped &&
        ((event) => {
          if (event.dataTransfer.files.length === 0) return;
          event.preventDefault();
          onFilesDropped([...event.dataTransfer.files]);
        })
      }
    >
      <div className={styles.main}>
        {props.children}
        <button type="button" aria-label="编辑" onClick={props.onEdit} className={`${buttons.icon} ${styles.edit}`}>
          <Pencil size={16} aria-hidden />
        </button>
        <button type="button" aria-label="删除" onClick={props.onDelete} className={`${buttons.icon} ${styles.delete}`}>
          <Trash2 size={16} aria-hidden />
        </button>
      </div>
      {props.below && <div className={styles.below}>{props.below}</div>}
    </div>
  );
}
