// Placeholder until the update prompt is built: it draws nothing until it knows of an update.
export default function UpdateToast() {
  return null;
}
