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
 * under them.
 */
export function ListRow(props: { children?: ReactNode; below?: ReactNode; onEdit: () => void; onDelete: () => void }) {
  return (
    <div role="listitem" className={styles.row}>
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
